// Runs on the drives players share with Windows, as Linux mounts them through FUSE: exFAT
// (exfat-fuse) and FAT32 (fusefat). Neither has a rename that never replaces nor hard links,
// so a rename there reserves its new name first; cut off after the reservation, it leaves an
// empty file, which the next run removes. Skipped where an image cannot be made and mounted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "run/disable_run.h"
#include "support/fault_platform.h"
#include "support/mounted_image.h"
#include "support/recording_front_end.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick::faults {
namespace {

using lumwick::testing::Chart;
using lumwick::testing::DriveKind;
using lumwick::testing::FaultPlatform;
using lumwick::testing::Faults;
using lumwick::testing::MountedImage;
using lumwick::testing::RecordingFrontEnd;
using lumwick::testing::TempTree;

// A front end that also notes each chart's fate, by its path as listed.
class FateFrontEnd : public RecordingFrontEnd {
 public:
  std::map<std::string, bool> hidden_after;  // by relative path: ends as ".$$$"
  std::map<std::string, int> levels;
  void ChartHandled(const ChartEvent& event) override {
    RecordingFrontEnd::ChartHandled(event);
    hidden_after[std::string(event.relative_path)] = event.disabled_after;
    levels[std::string(event.relative_path)] = event.level.value_or(-2);
  }
};

struct Outcome {
  RunResult result;
  std::string report;
  std::vector<std::string> refusals;
  std::map<std::string, bool> hidden_after;
  std::map<std::string, int> levels;  // by relative path
  int renames = 0;                    // renames made
};

// A run with the test platform, which reads ahead at once, as a cold cache would make it.
Outcome RunOn(const std::string& game, const char* easy, const char* hard, bool dry_run = false) {
  FateFrontEnd front_end;
  front_end.game_dir = game;
  front_end.easy = easy;
  front_end.hard = hard;
  RunOptions options;
  options.level_cache = false;
  options.dry_run = dry_run;
  Outcome outcome;
  Faults faults;
  faults.renamed = [&](const DirEntry&) { ++outcome.renames; };
  FaultPlatform counting(testing::SystemPlatformIn(65001), faults);
  outcome.result = PerformDisableRun(counting, front_end, options);
  outcome.report = front_end.report;
  outcome.refusals = front_end.refusals;
  outcome.hidden_after = front_end.hidden_after;
  outcome.levels = front_end.levels;
  return outcome;
}

// Every file below `prefix` of the tree, by its path below it.
std::map<std::string, std::string> Below(const TempTree& tree, const std::string& prefix) {
  std::map<std::string, std::string> files;
  for (const auto& [name, content] : tree.Snapshot()) {
    if (name.rfind(prefix + "/", 0) == 0) files[name.substr(prefix.size() + 1)] = content;
  }
  return files;
}

class PlayersDriveTest : public ::testing::TestWithParam<DriveKind> {
 protected:
  void SetUp() override {
    tree_.MakeDir("mnt");
    image_ = std::make_unique<MountedImage>(GetParam(), tree_.Path("mnt"));
    if (!image_->mounted()) GTEST_SKIP() << image_->why_not();
  }
  void TearDown() override { image_.reset(); }

  TempTree tree_;  // the image mounted at its "mnt"
  std::unique_ptr<MountedImage> image_;
};

TEST_P(PlayersDriveTest, ChartsAreHiddenAndShownAndARepeatRunChangesNothing) {
  tree_.Write("mnt/g/clear.dat", "a\\easy.bms\r\n");
  tree_.Write("mnt/g/a/easy.bms", Chart("#PLAYLEVEL 2"));   // cleared and easy: hidden
  tree_.Write("mnt/g/a/Hard.BMS", Chart("#PLAYLEVEL 12"));  // uncleared and hard: hidden
  tree_.Write("mnt/g/a/old.$$$", Chart("#PLAYLEVEL 7"));    // shown again
  tree_.Write("mnt/g/a/Up.$$$", Chart("#PLAYLEVEL 13"));    // stays hidden, in lower case
  tree_.Write("mnt/g/a/keep.bms", Chart("#PLAYLEVEL 7"));   // stays as it is
  // A real clash: both names hold a chart, so neither rename is made.
  tree_.Write("mnt/g/b/x.bms", Chart("#PLAYLEVEL 12"));
  tree_.Write("mnt/g/b/x.$$$", Chart("#PLAYLEVEL 3"));
  Outcome first = RunOn(tree_.Path("mnt/g"), "3", "10");
  ASSERT_EQ(first.result.kind, RunResult::Kind::kDone) << first.result.message;
  const std::map<std::string, std::string> settled = {
      {"clear.dat", "a\\easy.bms\r\n"},      {"a", "<dir>"},
      {"a/easy.$$$", Chart("#PLAYLEVEL 2")}, {"a/hard.$$$", Chart("#PLAYLEVEL 12")},
      {"a/old.bms", Chart("#PLAYLEVEL 7")},  {"a/up.$$$", Chart("#PLAYLEVEL 13")},
      {"a/keep.bms", Chart("#PLAYLEVEL 7")}, {"b", "<dir>"},
      {"b/x.bms", Chart("#PLAYLEVEL 12")},   {"b/x.$$$", Chart("#PLAYLEVEL 3")},
  };
  EXPECT_EQ(Below(tree_, "mnt/g"), settled);
  EXPECT_EQ(first.refusals.size(), 2u);  // the clash, each way
  // The same tree on a file system that renames without replacing ends alike.
  TempTree native;
  for (const auto& [name, content] : Below(tree_, "mnt/g")) {
    if (content != "<dir>") native.Write("g/" + name, content);
  }
  Outcome again = RunOn(tree_.Path("mnt/g"), "3", "10");
  ASSERT_EQ(again.result.kind, RunResult::Kind::kDone) << again.result.message;
  EXPECT_EQ(again.report, first.report);
  EXPECT_EQ(Below(tree_, "mnt/g"), settled);
  EXPECT_EQ(again.report, RunOn(native.Path("g"), "3", "10").report);
}

// What a rename cut off between its reservation and the rename itself leaves: the chart under
// its old name, and an empty file under the new one. The next run ends as it would have
// without the empty file, reports nothing of it, and leaves no empty file. Each case is laid
// out twice, the empty file made first in one folder and last in the other, so that the run
// meets it both before and after its chart (these file systems list in the order of making).
TEST_P(PlayersDriveTest, AnEmptyFileLeftByARenameCutOffIsRemovedByTheNextRun) {
  struct Case {
    const char* chart;     // the chart as the cut-off run left it
    const char* level;     // its level line
    const char* leftover;  // the empty file beside it
  };
  const Case kCases[] = {
      {"hide.bms", "#PLAYLEVEL 12", "hide.$$$"},  // a hide cut off, still to be hidden
      {"keep.bms", "#PLAYLEVEL 7", "keep.$$$"},   // a hide cut off, no longer to be
      {"show.$$$", "#PLAYLEVEL 7", "show.bms"},   // a show cut off, still to be shown
      {"stay.$$$", "#PLAYLEVEL 12", "stay.bms"},  // a show cut off, to stay hidden now
  };
  tree_.Write("mnt/g/clear.dat", "");
  TempTree clean;  // the same charts without the empty files, on a native file system
  clean.Write("g/clear.dat", "");
  for (const char* folder : {"chart-first", "leftover-first"}) {
    const bool chart_first = std::string(folder) == "chart-first";
    for (const Case& c : kCases) {
      const std::string dir = std::string("mnt/g/") + folder + "/";
      if (!chart_first) tree_.Write(dir + c.leftover, "");
      tree_.Write(dir + c.chart, Chart(c.level));
      if (chart_first) tree_.Write(dir + c.leftover, "");
      clean.Write(std::string("g/") + folder + "/" + c.chart, Chart(c.level));
    }
  }
  // A dry run foresees it all and changes nothing.
  const auto cut_off = Below(tree_, "mnt/g");
  Outcome dry = RunOn(tree_.Path("mnt/g"), "0", "10", /*dry_run=*/true);
  ASSERT_EQ(dry.result.kind, RunResult::Kind::kDone) << dry.result.message;
  EXPECT_EQ(Below(tree_, "mnt/g"), cut_off);
  Outcome run = RunOn(tree_.Path("mnt/g"), "0", "10");
  ASSERT_EQ(run.result.kind, RunResult::Kind::kDone) << run.result.message;
  Outcome expected = RunOn(clean.Path("g"), "0", "10");
  ASSERT_EQ(expected.result.kind, RunResult::Kind::kDone) << expected.result.message;
  EXPECT_EQ(dry.report, run.report);
  EXPECT_EQ(dry.hidden_after, run.hidden_after);
  EXPECT_EQ(dry.refusals, std::vector<std::string>{});
  EXPECT_EQ(run.refusals, std::vector<std::string>{});
  // No rename more than there: a chart to stay hidden is never shown for a moment.
  EXPECT_EQ(run.renames, expected.renames);
  EXPECT_EQ(run.report, expected.report);
  EXPECT_EQ(Below(tree_, "mnt/g"), Below(clean, "g"));
  EXPECT_EQ(run.hidden_after, expected.hidden_after);  // no row for an empty file
}

// The same, cut off for real: lumwick-cli killed at its n-th rename, after the reservation the
// rename was to replace. The next run ends as one on a tree that was never cut off.
TEST_P(PlayersDriveTest, ARunKilledBetweenAReservationAndItsRenameIsSettledByTheNext) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "no strace here";
  for (int cut_at = 1; cut_at <= 4; ++cut_at) {
    const std::string game = "mnt/g" + std::to_string(cut_at);
    TempTree clean;
    for (const auto& [name, content] :
         std::map<std::string, std::string>{{"clear.dat", ""},
                                            {"a/one.bms", Chart("#PLAYLEVEL 12")},
                                            {"a/two.$$$", Chart("#PLAYLEVEL 7")},
                                            {"a/three.bms", Chart("#PLAYLEVEL 14")},
                                            {"a/four.$$$", Chart("#PLAYLEVEL 2")}}) {
      tree_.Write(game + "/" + name, content);
      clean.Write("g/" + name, content);
    }
    const std::string command =
        "strace -f -o /dev/null -e trace=renameat -e inject=renameat:signal=SIGKILL:when=" +
        std::to_string(cut_at) + " '" LUMWICK_CLI_PATH "' --no-cache --easy 0 --hard 10 '" +
        tree_.Path(game) + "' >/dev/null 2>&1";
    std::system(command.c_str());
    const auto cut = Below(tree_, game);
    const bool left_an_empty_file = std::any_of(cut.begin(), cut.end(), [](const auto& file) {
      return file.second.empty() && file.first != "clear.dat";
    });
    EXPECT_TRUE(left_an_empty_file) << "cut at rename " << cut_at;
    Outcome run = RunOn(tree_.Path(game), "0", "10");
    ASSERT_EQ(run.result.kind, RunResult::Kind::kDone) << run.result.message;
    Outcome expected = RunOn(clean.Path("g"), "0", "10");
    EXPECT_EQ(run.refusals, std::vector<std::string>{}) << "cut at rename " << cut_at;
    EXPECT_EQ(run.report, expected.report) << "cut at rename " << cut_at;
    EXPECT_EQ(Below(tree_, game), Below(clean, "g")) << "cut at rename " << cut_at;
  }
}

// Read-ahead, which fetches beside the walk, never changes what the walk reads there (fusefat
// answers two reads of one file at once wrongly now and then).
TEST_P(PlayersDriveTest, EveryChartIsReadAsItIsWhateverIsFetchedBesideTheWalk) {
  std::map<std::string, int> written;
  tree_.Write("mnt/g/clear.dat", "");
  for (int folder = 0; folder < 8; ++folder) {
    for (int chart = 0; chart < 25; ++chart) {
      const std::string name = "f" + std::to_string(folder) + "/c" + std::to_string(chart) + ".bms";
      written[name] = (folder * 7 + chart * 3) % 17;
      tree_.Write("mnt/g/" + name, Chart("#PLAYLEVEL " + std::to_string(written[name])));
    }
  }
  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(image_->Remount()) << image_->why_not();  // nothing of it in memory
    Outcome run = RunOn(tree_.Path("mnt/g"), "0", "17", /*dry_run=*/true);
    ASSERT_EQ(run.result.kind, RunResult::Kind::kDone) << run.result.message;
    int misread = 0;
    for (const auto& [name, level] : written) misread += run.levels[name] != level;
    EXPECT_EQ(misread, 0) << misread << " of " << written.size() << " charts misread, round "
                          << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, PlayersDriveTest,
                         ::testing::Values(DriveKind::kExfat, DriveKind::kFat32),
                         [](const auto& info) { return testing::DriveName(info.param); });

// Where renames never replace, an empty file is an entry like any other: it refuses the
// rename that wants its name, and stays.
TEST(NativeDriveTest, AnEmptyFileBesideAChartIsAClashLikeAnyOther) {
  TempTree tree;
  tree.Write("g/clear.dat", "");
  tree.Write("g/a/hide.bms", Chart("#PLAYLEVEL 12"));
  tree.Write("g/a/hide.$$$", "");
  tree.Write("g/a/show.$$$", Chart("#PLAYLEVEL 7"));
  tree.Write("g/a/show.bms", "");
  const auto before = tree.Snapshot();
  Outcome run = RunOn(tree.Path("g"), "0", "10");
  ASSERT_EQ(run.result.kind, RunResult::Kind::kDone) << run.result.message;
  EXPECT_EQ(tree.Snapshot(), before);
  EXPECT_EQ(run.refusals.size(), 3u) << "hide.bms and show.$$$ each way, the empty hide.$$$";
}

}  // namespace
}  // namespace lumwick::faults
