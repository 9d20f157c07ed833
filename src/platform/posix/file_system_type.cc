/*
 * Asks the kernel through fstatfs what file system an open descriptor lies on, and either compares
 * the magic number with the FUSE one or looks it up in a fixed table of names.
 */
#include "platform/posix/file_system_type.h"

#include <sys/vfs.h>

#include <cstdint>
#include <cstdio>

namespace lumwick::posix {

namespace {

struct NamedType {
  uint32_t magic;
  const char* name;
};

// The magic numbers statfs reports (linux/magic.h, and those of file systems built outside
// the kernel's tree).
constexpr NamedType kTypes[] = {
    {0xEF53, "ext4"},  // ext2, ext3 and ext4 share it
    {0x58465342, "xfs"},       {0x9123683E, "btrfs"},    {0xF2F52010, "f2fs"},
    {0x01021994, "tmpfs"},     {0x858458F6, "ramfs"},    {0x7366746E, "ntfs3"},
    {0x5346544E, "ntfs"},      {0x2FC12FC1, "zfs"},      {0xCA451A4E, "bcachefs"},
    {0x65735546, "fuse"},      {0x4D44, "vfat"},         {0x2011BAB0, "exfat"},
    {0x794C7630, "overlayfs"}, {0x6969, "nfs"},          {0xFF534D42, "cifs"},
    {0xFE534D42, "smb2"},      {0x01021997, "9p"},       {0x9660, "iso9660"},
    {0x15013346, "udf"},       {0x73717368, "squashfs"}, {0x3153464A, "jfs"},
    {0x52654973, "reiserfs"},
};

}  // namespace

// A failed fstatfs counts as not FUSE, so a caller that must keep off such mounts goes ahead. The
// number is the table's "fuse" entry, and the two must stay equal.
bool OnFuseMount(int fd) {
  struct statfs facts;
  return fstatfs(fd, &facts) == 0 && static_cast<uint32_t>(facts.f_type) == 0x65735546;
}

std::string FileSystemTypeOf(int fd) {
  struct statfs facts;
  if (fstatfs(fd, &facts) != 0) return {};
  // The field is signed and its width varies by architecture; cut to 32 unsigned bits, a value
  // with the top bit set, such as 0x9123683E, still equals its table entry.
  const auto magic = static_cast<uint32_t>(facts.f_type);
  for (const NamedType& type : kTypes) {
    if (type.magic == magic) return type.name;
  }
  // The longest text is "0x", eight hex digits and the terminator: 11 bytes of the 16.
  char number[16];
  std::snprintf(number, sizeof number, "0x%x", static_cast<unsigned>(magic));
  return number;
}

}  // namespace lumwick::posix
