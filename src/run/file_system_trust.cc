#include "run/file_system_trust.h"

#include <algorithm>
#include <array>

namespace lumwick {

bool TellsEveryEdit(std::string_view type) {
  // As Linux names its native kinds, and as Windows names its volumes'.
  static constexpr std::array<std::string_view, 12> kTrusted = {
      "ext4",  "xfs",  "btrfs", "f2fs",     "tmpfs", "ramfs",
      "ntfs3", "ntfs", "zfs",   "bcachefs", "NTFS",  "ReFS",
  };
  return std::find(kTrusted.begin(), kTrusted.end(), type) != kTrusted.end();
}

}  // namespace lumwick
