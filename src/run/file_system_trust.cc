#include "run/file_system_trust.h"

#include <algorithm>
#include <array>

namespace lumwick {

bool TellsEveryEdit(std::string_view type) {
  // As Linux names its native kinds (its mount table names ext2 and ext3 apart), and as
  // Windows names its volumes'.
  static constexpr std::array<std::string_view, 14> kTrusted = {
      "ext4",  "ext3",  "ext2", "xfs", "btrfs",    "f2fs", "tmpfs",
      "ramfs", "ntfs3", "ntfs", "zfs", "bcachefs", "NTFS", "ReFS",
  };
  return std::find(kTrusted.begin(), kTrusted.end(), type) != kTrusted.end();
}

}  // namespace lumwick
