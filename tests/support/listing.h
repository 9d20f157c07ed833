#pragma once

#include <map>
#include <string>

#include "platform/platform.h"

namespace lumwick::testing {

// Every entry of a listing but "." and "..", by the name the run sees.
inline std::map<std::string, DirEntry> ListEntries(Directory& directory) {
  std::map<std::string, DirEntry> entries;
  DirEntry entry;
  while (directory.Next(&entry)) {
    if (entry.name != "." && entry.name != "..") entries[entry.name] = entry;
  }
  return entries;
}

}  // namespace lumwick::testing
