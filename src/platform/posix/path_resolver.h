#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace lumwick::posix {

class IcuText;

struct ResolvedPath {
  std::string path;           // a POSIX path, in disk names
  bool parent_exists = true;  // every directory before the last component was found
};

// Splits a path at "\" and "/", never at a "\" that is the second byte of a double-byte
// character. Empty components are dropped; `absolute` tells whether the path began with a
// separator.
std::vector<std::string_view> SplitPath(const CodePage& code_page, std::string_view path,
                                        bool* absolute);

// Turns a path the run built (code page bytes) into a path on disk. A component that does
// not exist exactly is looked for without regard to letter case in its directory; one found
// nowhere is kept as given.
ResolvedPath ResolvePath(const IcuText& text, std::string_view path);

}  // namespace lumwick::posix
