#pragma once

#include <string>

namespace lumwick::testing {

// The file systems of the drives players share with Windows, as Linux mounts them.
enum class DriveKind {
  kExfat,  // exFAT through exfat-fuse, on a loop device
  kFat32,  // FAT32 through fusefat, on the image file
  kNtfs,   // NTFS through ntfs-3g, on the image file
};

const char* DriveName(DriveKind kind);

// A fresh image of a drive's file system, made in a temporary folder and mounted at a
// directory of the caller's; unmounted (and its loop device let go) when the object goes.
// Where it cannot be made or mounted here (a tool missing, no /dev/fuse, not root), it is
// not mounted and `why_not` says why, for the test to skip with.
class MountedImage {
 public:
  MountedImage(DriveKind kind, std::string mount_point);
  ~MountedImage();
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  // Unmounts the image and mounts it again, as a player unplugs and plugs a drive; false
  // (with `why_not` set) when that fails.
  bool Remount();

 private:
  bool Mount();
  bool Unmount();

  DriveKind kind_;
  std::string mount_point_;
  std::string folder_;  // holds the image
  std::string image_;
  std::string loop_device_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace lumwick::testing
