// Under Wine, the kind of file system below a folder comes from Linux's mount table: how the
// table is read, and which of its mounts holds a path.

#include "platform/win32/wine_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumwick::win32 {
namespace {

// In the form of /proc/self/mountinfo, as this system writes it: optional fields, a mount
// point with a space and one with a backslash, one mounted over another, one on top of a
// FUSE mount, and lines of another form.
constexpr char kTable[] =
    "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "26 22 0:24 / /proc rw,relatime - proc proc rw\n"
    "30 22 0:27 / /tmp rw,nosuid shared:5 master:2 - tmpfs tmpfs rw,size=4k\n"
    "51 30 0:45 / /tmp/m1 rw,nosuid,nodev,relatime - fuse.fusefat fusefat rw,user_id=0\n"
    "52 30 0:46 / /tmp/m\\0402 rw,relatime - fuse /tmp/n.img rw,allow_other\n"
    "53 30 7:0 / /media/u/USB\\040STICK rw,relatime - fuseblk /dev/loop0 rw\n"
    "54 53 0:47 / /media/u/USB\\040STICK rw,relatime - vfat /dev/loop1 rw\n"
    "55 22 0:48 / /srv/a\\134b rw - xfs /dev/vdb rw\n"
    "56 51 0:49 / /tmp/m1/inner rw - ext4 /dev/vdc rw\n"
    "not a mount line\n"
    "57 22 0:50 / relative rw - ext4 /dev/vdd rw\n"
    "58 22 0:51 / /no/type rw -\n"
    "59 22 0:52 / /no/dash rw ext4 /dev/vde rw";

TEST(WineHostTest, TheMountTableIsReadLineByLineWithItsEscapesDecoded) {
  std::vector<std::string> read;
  for (const Mount& mount : MountsIn(kTable)) read.push_back(mount.point + " " + mount.type);
  const std::vector<std::string> expected = {
      "/ ext4",
      "/proc proc",
      "/tmp tmpfs",
      "/tmp/m1 fuse.fusefat",
      "/tmp/m 2 fuse",
      "/media/u/USB STICK fuseblk",
      "/media/u/USB STICK vfat",
      "/srv/a\\b xfs",
      "/tmp/m1/inner ext4",
  };
  EXPECT_EQ(read, expected);
  EXPECT_TRUE(MountsIn("").empty());
}

TEST(WineHostTest, APathLiesOnTheMountWithTheLongestPointAboveItNameByName) {
  const std::vector<Mount> mounts = MountsIn(kTable);
  const struct {
    const char* path;
    const char* type;
  } kCases[] = {
      {"/", "ext4"},
      {"/home/u/bm98", "ext4"},
      {"/tmp", "tmpfs"},
      {"/tmp/", "tmpfs"},
      {"/tmp/game", "tmpfs"},
      {"/tmpx/game", "ext4"},  // a longer name, not below /tmp
      {"/tmp/m1", "fuse.fusefat"},
      {"/tmp/m1/", "fuse.fusefat"},
      {"/tmp/m1/game/sub", "fuse.fusefat"},
      {"/tmp/m10/game", "tmpfs"},
      {"/tmp/m1/inner/game", "ext4"},  // mounted below a FUSE mount
      {"/tmp/m1/innerx", "fuse.fusefat"},
      {"/tmp/m 2/game", "fuse"},
      {"/tmp/m\\0402/game", "tmpfs"},  // the escape is the table's, not the path's
      {"/tmp/m", "tmpfs"},
      {"/media/u/USB STICK/bm98", "vfat"},  // the last mounted on one point lies on top
      {"/media/u/USB", "ext4"},
      {"/srv/a\\b/game", "xfs"},
      {"/no/type", "ext4"},
      {"relative", ""},  // no Linux path
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(MountTypeOf(mounts, c.path), c.type) << c.path;
  EXPECT_EQ(MountTypeOf({}, "/tmp"), "");
}

}  // namespace
}  // namespace lumwick::win32
