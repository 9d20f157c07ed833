#pragma once

// What a Windows program learns of the Linux system it runs on under Wine. Wine names the
// volume of every Linux folder "NTFS", whatever holds it (a FUSE mount of a FAT32 or exFAT
// drive as well): the kind of file system below a folder is read from Linux's own mount table
// instead. Written here by hand: Wine gives only the pieces (its version, a path's Linux
// name), and no library puts them together.

#include <string>
#include <string_view>
#include <vector>

namespace lumwick::win32 {

// Whether the program runs under Wine (whose ntdll.dll tells its version).
bool RunsUnderWine();

struct Mount {
  std::string point;  // where it is mounted, as Linux gives paths: "/media/u/USB STICK"
  std::string type;   // its kind: "ext4", "tmpfs", "fuseblk", "fuse.fusefat", ...
};

// The mounts a table in the form of /proc/self/mountinfo lists, in its order, each mount
// point decoded ("\040" is a space); lines not in that form are left out.
std::vector<Mount> MountsIn(std::string_view table);

// The kind of the mount that holds the absolute Linux path `path` (links resolved): the one
// whose mount point is the longest that `path` is at or below, name by name, and of mounts on
// one point the last listed, which lies on top. Empty when none holds it.
std::string MountTypeOf(const std::vector<Mount>& mounts, std::string_view path);

// Under Wine: the kind of the Linux file system that holds the folder whose final path (as
// FinalPathOf gives it) is `folder`, as the mount table names it; empty when it cannot be
// told.
std::string WineFileSystemTypeOf(const std::wstring& folder);

}  // namespace lumwick::win32
