#pragma once

#include <string>
#include <string_view>

namespace lumwick {

class Platform;

// The program's title towards the desktop, derived from the executable's path (code page
// bytes): the file name after the last "/" or "\\" (or a drive's "X:"), cut at its first ".", with
// every character after the first lowercased. It captions the message box and the error box; the
// main window's caption is its own.
std::string ApplicationTitle(const Platform& platform, std::string_view executable_path);

}  // namespace lumwick
