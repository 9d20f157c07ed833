#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumwick {

// The name on disk (in the form of DirEntry::key) that renaming `entry` of `directory` to
// `new_name`, code page text the run built, gives it.
std::string RenameTarget(const Directory& directory, const DirEntry& entry,
                         std::string_view new_name);

}  // namespace lumwick
