#pragma once

#include <string_view>

namespace lumwick {

// Whether a file system of the kind `type` (as DirectoryFacts::FileSystemType names it)
// tells every edit of a file by its identity: a status change time that no user can set, and
// file numbers that stay from mount to mount. Only there may the level cache know a chart by
// its identity. Its own drivers also rename without replacing, so no rename there is ever
// made by reservation. FAT and exFAT keep neither, and a FUSE mount (ntfs-3g, exfat-fuse,
// fusefat) or an overlay says nothing of what lies under it: none of them is trusted, nor is
// a kind the system cannot name.
bool TellsEveryEdit(std::string_view type);

// Whether an empty file on a file system of this kind may be what a rename by reservation
// left when it was cut off (see LeftoverReservation): wherever that is not ruled out.
inline bool MayHoldReservations(std::string_view type) { return !TellsEveryEdit(type); }

}  // namespace lumwick
