#pragma once

#include <windows.h>

#include <string_view>

namespace lumwick {

// The designed face of every window of the program: a proportional Gothic face with a
// character height of 12 pixels. The caller deletes it.
HFONT CreateDesignedFont();

// The width in pixels of a text (UTF-8) in a font.
int TextWidth(HWND window, HFONT font, std::string_view utf8);

}  // namespace lumwick
