#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/win32/wide_text.h"

namespace lumwick::win32 {

// The directory at `path` (a long path), listed with the text services of `text`, which
// outlive it; null when it cannot be identified or listed.
std::unique_ptr<Directory> OpenWin32Directory(const WideText& text, std::wstring path);

}  // namespace lumwick::win32
