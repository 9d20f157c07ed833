#pragma once

#include <string>

#include "platform/platform.h"
#include "run/name_index.h"

namespace lumwick {

// Where a file system has neither a rename that never replaces nor hard links (FAT and exFAT
// through FUSE), a rename reserves its new name by creating it as an empty file and renames
// onto it. Cut off between the two, it leaves that empty file beside the entry it was
// renaming, under the name of the entry's other form (`x.$$$` beside `x.bms`, or `x.bms`
// beside `x.$$$`). Such a leftover holds nothing, and it is neither a chart to keep (an
// empty visible `x.bms` would be listed by the game) nor a name to refuse renames for ever.
// So, on a file system that may hold reservations (MayHoldReservations), an empty file of
// one name that stands where a chart's rename wants to go, or that wants to go where another
// entry stands, is removed, and the rename goes on or the entry is passed over. Only empty
// files are removed: no bytes of anything are ever lost. On the file systems that rename
// without replacing, an empty file is an entry like any other.

// Whether the directory's file system may hold leftover reservations.
bool MayHoldLeftovers(Directory& directory);

// Removes the empty files among `holders` (the entries that hold the name a rename of
// `entry` wants, the entry's own name aside) where every one of them is such a file;
// true when it removed them all, so that the name is free now. `names` follows.
bool RemoveLeftoverHolders(Directory& directory, NameIndex& names, const DirEntry& entry,
                           const std::vector<std::string>& holders);

// Removes `entry` itself where it is an empty file and another entry holds the name of its
// other form (`target`, the name the entry's rename would take): true when it is gone.
// `names` follows.
bool RemoveLeftoverEntry(Directory& directory, NameIndex& names, const DirEntry& entry,
                         const std::string& target);

}  // namespace lumwick
