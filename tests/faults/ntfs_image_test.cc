// Runs on NTFS through ntfs-3g (a Windows partition shared with Wine), which has no rename
// that never replaces: each rename is made as a link and an unlink. A whole run, a run after
// such a rename was cut off between its two steps, and a repeat run. Skipped where no image
// can be made and mounted (no ntfs-3g, no FUSE, no permission).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

#include "cli/cli.h"
#include "faults/report_counts.h"
#include "support/fault_platform.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick::faults {
namespace {

using lumwick::testing::Chart;
using lumwick::testing::TempTree;

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class NtfsImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.MakeDir("mnt");
    const std::string image = image_folder_.Path("ntfs.img");
    if (Shell("command -v mkntfs >/dev/null && command -v ntfs-3g >/dev/null") != 0) {
      GTEST_SKIP() << "no mkntfs or ntfs-3g here";
    }
    if (Shell("truncate -s 16M '" + image + "' && mkntfs -F -f -q '" + image +
              "' >/dev/null 2>&1 && ntfs-3g '" + image + "' '" + tree_.Path("mnt") +
              "' 2>/dev/null") != 0) {
      GTEST_SKIP() << "cannot make and mount an NTFS image here";
    }
    mounted_ = true;
  }

  void TearDown() override {
    if (mounted_) {
      EXPECT_EQ(Shell("umount '" + tree_.Path("mnt") + "'"), 0);
    }
  }

  int Run(const std::string& game, std::string* out, std::string* err,
          const std::string& easy = "3", const std::string& hard = "10",
          testing::ListingOrder order = {}) {
    std::ostringstream out_stream, err_stream;
    testing::Faults faults;
    faults.order = order;
    testing::FaultPlatform ordered(testing::SystemPlatformIn(65001), faults);
    int code = RunCli(ordered, {"--easy", easy, "--hard", hard, game}, out_stream, err_stream);
    *out = out_stream.str();
    *err = err_stream.str();
    return code;
  }

  TempTree image_folder_;
  TempTree tree_;  // the image mounted at its "mnt"
  bool mounted_ = false;
};

TEST_F(NtfsImageTest, RunsFinishCutOffRenamesAndSettle) {
  tree_.Write("mnt/g/clear.dat", "a\\easy.bms\r\n");
  tree_.Write("mnt/g/a/easy.bms", Chart("#PLAYLEVEL 2"));   // cleared and easy: hidden
  tree_.Write("mnt/g/a/Hard.BMS", Chart("#PLAYLEVEL 12"));  // uncleared and hard: hidden
  tree_.Write("mnt/g/a/old.$$$", Chart("#PLAYLEVEL 7"));    // brought back
  // A hide cut off between its link and its unlink: the chart under both names.
  tree_.Write("mnt/g/b/cut.bms", Chart("#PLAYLEVEL 12"));
  ASSERT_EQ(link(tree_.Path("mnt/g/b/cut.bms").c_str(), tree_.Path("mnt/g/b/cut.$$$").c_str()), 0);
  std::string out, err;
  ASSERT_EQ(Run(tree_.Path("mnt/g"), &out, &err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(LevelOf(out, 2), (Counts{1, 1, 1}));
  EXPECT_EQ(LevelOf(out, 12), (Counts{2, 0, 2}));  // Hard and cut, each once
  const std::map<std::string, std::string> settled = {
      {"mnt/g", "<dir>"},
      {"mnt/g/clear.dat", "a\\easy.bms\r\n"},
      {"mnt/g/a", "<dir>"},
      {"mnt/g/a/easy.$$$", Chart("#PLAYLEVEL 2")},
      {"mnt/g/a/hard.$$$", Chart("#PLAYLEVEL 12")},
      {"mnt/g/a/old.bms", Chart("#PLAYLEVEL 7")},
      {"mnt/g/b", "<dir>"},
      {"mnt/g/b/cut.$$$", Chart("#PLAYLEVEL 12")},
  };
  auto below_mount = [&] {
    std::map<std::string, std::string> files;
    for (const auto& [name, content] : tree_.Snapshot()) {
      if (name.rfind("mnt/g", 0) == 0) files[name] = content;
    }
    return files;
  };
  EXPECT_EQ(below_mount(), settled);

  const std::string first_report = out;
  ASSERT_EQ(Run(tree_.Path("mnt/g"), &out, &err), 0) << err;
  EXPECT_EQ(out, first_report);
  EXPECT_EQ(below_mount(), settled);
}

// Case twins, which Wine and ntfs-3g can hold: in every order, everything hidden and then
// nothing, every chart comes back under its own name; a hidden chart to stay hidden takes
// its lowercase name without being shown.
TEST_F(NtfsImageTest, CaseTwinsComeBackAndHiddenChartsStayHidden) {
  for (const testing::ListingOrder& order : testing::TestOrders()) {
    SCOPED_TRACE("listed " + order.Name());
    ASSERT_EQ(Shell("rm -rf '" + tree_.Path("mnt/g") + "'"), 0);
    tree_.Write("mnt/g/clear.dat", "");
    tree_.Write("mnt/g/x.bms", Chart("#PLAYLEVEL 5") + "lower");
    tree_.Write("mnt/g/X.BMS", Chart("#PLAYLEVEL 5") + "upper");
    tree_.Write("mnt/g/Up.$$$", Chart("#PLAYLEVEL 5") + "hidden");
    const auto start = tree_.Snapshot();
    std::string out, err;
    ASSERT_EQ(Run(tree_.Path("mnt/g"), &out, &err, "16", "0", order), 0) << err;
    EXPECT_EQ(LevelOf(out, 5), (Counts{3, 0, 2}));
    EXPECT_EQ(tree_.Read("mnt/g/x.$$$"), Chart("#PLAYLEVEL 5") + "lower");
    EXPECT_EQ(tree_.Read("mnt/g/X.BMS"), Chart("#PLAYLEVEL 5") + "upper");
    EXPECT_EQ(tree_.Read("mnt/g/up.$$$"), Chart("#PLAYLEVEL 5") + "hidden");
    ASSERT_EQ(Run(tree_.Path("mnt/g"), &out, &err, "-1", "17", order), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(LevelOf(out, 5), (Counts{3, 0, 0}));
    auto expected = start;
    expected.erase("mnt/g/Up.$$$");
    expected["mnt/g/up.bms"] = Chart("#PLAYLEVEL 5") + "hidden";
    EXPECT_EQ(tree_.Snapshot(), expected);
  }
}

}  // namespace
}  // namespace lumwick::faults
