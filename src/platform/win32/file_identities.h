#pragma once

#include <string>
#include <unordered_map>

#include "platform/platform.h"

namespace lumwick::win32 {

// The identities of a directory's regular files by their names on disk, all from listings
// of the directory itself (the volume's serial number, then each entry's file index, size,
// last write and change times): no file is opened. A link is left out: its entry describes
// the link, not the file it points to. Empty when the directory cannot be listed so.
std::unordered_map<std::wstring, FileIdentity> ListFileIdentities(const std::wstring& directory);

}  // namespace lumwick::win32
