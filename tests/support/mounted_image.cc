/*
 * Drives shell tools to build a 64 MiB file system image, mount it through FUSE and take it down
 * again. The constructor first checks that the tools are there, then makes the folder, the image,
 * a loop device for exFAT, and the mount; the first step that fails writes why_not_ and stops.
 * What was reached is kept in folder_, loop_device_ and mounted_, and the destructor undoes just
 * that much.
 */
#include "support/mounted_image.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace lumwick::testing {

namespace {

namespace fs = std::filesystem;

// Gives the command's exit code, or -1 when it did not exit normally (ended by a signal, or never
// started), so 0 means success alone.
int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps spaces and "$" literal for the shell. The text must hold no single quote itself, as that
// would end the quoting.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The first line a command prints, without its line end.
std::string FirstLine(const std::string& command) {
  // Stays empty when the command cannot be started or prints nothing. The exit status is not
  // looked at, so callers take an empty line as the failure.
  std::string line;
  if (FILE* out = popen(command.c_str(), "r")) {
    char buffer[256];
    if (fgets(buffer, sizeof buffer, out) != nullptr) line = buffer;
    pclose(out);
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Whether some process still holds `path` open (a FUSE daemon that has not yet ended after
// its unmount, still writing the image).
bool HeldOpen(const std::string& path) {
  std::error_code error;
  // Each process's open files appear as links under /proc/<pid>/fd. Entries of /proc that are no
  // process, and processes whose fd folder cannot be opened, give an error and an empty loop, so
  // they are passed over. The link's text must equal `path` exactly.
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    std::error_code inner;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", inner)) {
      std::error_code link;
      if (fs::read_symlink(fd.path(), link) == path) return true;
    }
  }
  return false;
}

struct Tools {
  const char* make;   // makes the file system on the image
  const char* mount;  // mounts it: the image (or loop device) and the mount point follow
};

Tools ToolsOf(DriveKind kind) {
  switch (kind) {
    case DriveKind::kExfat:
      return {"mkfs.exfat", "mount.exfat-fuse"};
    case DriveKind::kFat32:
      return {"mkfs.vfat -F 32", "fusefat -o rw+"};
    case DriveKind::kNtfs:
      return {"mkntfs -F -f -q", "ntfs-3g"};
  }
  return {};
}

}  // namespace

const char* DriveName(DriveKind kind) {
  switch (kind) {
    case DriveKind::kExfat:
      return "exfat";
    case DriveKind::kFat32:
      return "fat32";
    case DriveKind::kNtfs:
      return "ntfs";
  }
  return "";
}

MountedImage::MountedImage(DriveKind kind, std::string mount_point)
    : kind_(kind), mount_point_(std::move(mount_point)) {
  const Tools tools = ToolsOf(kind);
  // Only the program's name is wanted for the lookup: "mkfs.vfat -F 32" gives "mkfs.vfat". Without
  // a space, find returns npos and substr keeps the whole string, as for "ntfs-3g".
  const std::string make = std::string(tools.make).substr(0, std::string(tools.make).find(' '));
  const std::string mount = std::string(tools.mount).substr(0, std::string(tools.mount).find(' '));
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    why_not_ = "no /dev/fuse to use here";
    return;
  }
  if (Shell("command -v " + make + " >/dev/null && command -v " + mount + " >/dev/null") != 0) {
    why_not_ = "no " + make + " or " + mount + " here";
    return;
  }
  // exfat-fuse run by root wants a block device.
  if (kind == DriveKind::kExfat && (geteuid() != 0 || Shell("command -v losetup >/dev/null"))) {
    why_not_ = "exfat-fuse wants a loop device, which only root with losetup can set up";
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "lumwick-image-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    why_not_ = "cannot make a folder for the image";
    return;
  }
  // Set only once mkdtemp has made the folder and filled in the X's in place, because the
  // destructor removes whatever folder_ names.
  folder_ = pattern;
  image_ = folder_ + "/drive.img";
  if (Shell("truncate -s 64M " + Quoted(image_) + " && " + tools.make + " " + Quoted(image_) +
            " >/dev/null 2>&1") != 0) {
    why_not_ = std::string("cannot make a ") + DriveName(kind) + " image here";
    return;
  }
  if (kind == DriveKind::kExfat) {
    // losetup picks a free device, ties the image to it and prints its name, which Mount then uses
    // in place of the image.
    loop_device_ = FirstLine("losetup -f --show " + Quoted(image_) + " 2>/dev/null");
    if (loop_device_.empty()) {
      why_not_ = "no loop device free for the exFAT image";
      return;
    }
  }
  if (!Mount()) why_not_ = std::string("cannot mount a ") + DriveName(kind) + " image here";
}

MountedImage::~MountedImage() {
  // The order matters: the mount uses the loop device, and the loop device uses the image in the
  // folder. The error code keeps remove_all from throwing out of the destructor.
  if (mounted_) Unmount();
  if (!loop_device_.empty()) Shell("losetup -d " + Quoted(loop_device_) + " 2>/dev/null");
  if (!folder_.empty()) {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
}

bool MountedImage::Mount() {
  const std::string source = loop_device_.empty() ? image_ : loop_device_;
  mounted_ = Shell(std::string(ToolsOf(kind_).mount) + " " + Quoted(source) + " " +
                   Quoted(mount_point_) + " >/dev/null 2>&1") == 0;
  return mounted_;
}

bool MountedImage::Unmount() {
  // On failure mounted_ stays true, so the destructor tries once more.
  if (Shell("umount " + Quoted(mount_point_)) != 0) return false;
  mounted_ = false;
  // The daemon may write the image for a moment after the unmount returns.
  const std::string held = loop_device_.empty() ? image_ : loop_device_;
  // Waits at most 500 times 10 ms, about 5 seconds, and then reports success even if the source is
  // still held, since the unmount itself went through.
  for (int wait = 0; wait < 500 && HeldOpen(held); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool MountedImage::Remount() {
  // Mount runs only after a successful unmount. The image and its loop device are kept in between,
  // so the same file system comes back.
  if (!Unmount() || !Mount()) {
    why_not_ = std::string("cannot mount the ") + DriveName(kind_) + " image again";
    return false;
  }
  return true;
}

}  // namespace lumwick::testing
