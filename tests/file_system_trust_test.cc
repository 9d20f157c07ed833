// Which file systems the level cache trusts to tell every edit of a chart by its identity,
// by the kind the platform names (Linux's names and Windows' volume names), and where an empty
// file may be a rename's leftover reservation.

#include "run/file_system_trust.h"

#include <gtest/gtest.h>

#include <string>

namespace lumwick {
namespace {

TEST(FileSystemTrustTest, OnlyKindsThatKeepFileNumbersAndChangeTimesAreTrusted) {
  const struct {
    const char* type;
    bool trusted;
  } kCases[] = {
      // Linux, as statfs tells it.
      {"ext4", true},
      {"xfs", true},
      {"btrfs", true},
      {"f2fs", true},
      {"tmpfs", true},
      {"ntfs3", true},
      {"zfs", true},
      {"fuse", false},  // ntfs-3g, exfat-fuse, fusefat, sshfs ...: nothing of what lies under
      {"vfat", false},
      {"exfat", false},
      {"overlayfs", false},
      {"nfs", false},
      {"cifs", false},
      {"9p", false},
      {"0x12345678", false},  // a kind without a name
      {"", false},            // the system could not say
      // Linux, as its mount table tells it (which a Windows program under Wine reads).
      {"ext3", true},
      {"ext2", true},
      {"fuseblk", false},       // exfat-fuse, ntfs-3g on a block device
      {"fuse.fusefat", false},  // fusefat
      {"overlay", false},
      {"autofs", false},
      // Windows, as the volume names its file system.
      {"NTFS", true},
      {"ReFS", true},
      {"FAT", false},
      {"FAT32", false},
      {"exFAT", false},
      {"UDF", false},
      {"CDFS", false},
      // Names are taken exactly as the system gives them.
      {"Ext4", false},
      {"ntfs-3g", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TellsEveryEdit(c.type), c.trusted) << c.type;
    EXPECT_EQ(MayHoldReservations(c.type), !c.trusted) << c.type;
  }
}

}  // namespace
}  // namespace lumwick
