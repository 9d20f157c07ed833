#pragma once

#include <windows.h>

#include <memory>
#include <string_view>
#include <type_traits>

namespace lumwick {

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
// A font that is deleted with its holder.
using OwnedFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// The designed face of every window of the program: a proportional Gothic face with a
// character height of 12 pixels.
OwnedFont CreateDesignedFont();

// The width in pixels of a text (UTF-8) in a font.
int TextWidth(HWND window, HFONT font, std::string_view utf8);

}  // namespace lumwick
