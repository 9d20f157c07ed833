#pragma once

#include <string>

namespace lumwick::posix {

// The kind of file system the open file or directory `fd` lies on, as Linux names it ("ext4"
// for ext2, ext3 and ext4 alike, "tmpfs", "fuse" for every FUSE mount, ...); "0x" and the
// number for a kind without a name here; empty when the system cannot say.
std::string FileSystemTypeOf(int fd);

}  // namespace lumwick::posix
