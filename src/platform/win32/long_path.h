#pragma once

#include <windows.h>

#include <string>

namespace lumwick::win32 {

// The path in the form that the wide file functions take at any length ("\\?\C:\...",
// "\\?\UNC\server\share\..."): "/" becomes "\", a relative path is made full against the
// current directory, "." and ".." are resolved and repeated separators fold into one, as
// Windows does for a path that is not yet in this form. A path already in it is only
// cleaned of repeated separators, since it asks for no other interpretation.
std::wstring LongPath(std::wstring path);

// The path the file system knows an open file or directory by, links and junctions resolved,
// ending in "\"; empty when it cannot say.
std::wstring FinalPathOf(HANDLE handle);

}  // namespace lumwick::win32
