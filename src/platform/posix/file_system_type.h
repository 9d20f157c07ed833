#pragma once

#include <string>

namespace lumwick::posix {

// The kind of file system the open file or directory `fd` lies on, as Linux names it ("ext4"
// for ext2, ext3 and ext4 alike, "tmpfs", "fuse" for every FUSE mount, ...); "0x" and the
// number for a kind without a name here; empty when the system cannot say.
std::string FileSystemTypeOf(int fd);

// Whether `fd` lies on a FUSE mount, whose daemon may not answer two reads of one file at once
// rightly (fusefat answers some of them short, and the kernel then takes the file for that
// short until it asks again).
bool OnFuseMount(int fd);

}  // namespace lumwick::posix
