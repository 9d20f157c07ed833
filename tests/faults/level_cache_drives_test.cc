// The level cache on the drives players share with Windows (exFAT through exfat-fuse, FAT32
// through fusefat, NTFS through ntfs-3g): whatever a player does to the charts, or to the
// drive, a run that may take levels from the cache decides every chart as a run that reads
// every chart. Skipped where an image cannot be made and mounted.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <utility>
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

constexpr int kFolders = 4;
constexpr int kChartsPerFolder = 12;

// What a run decided of a chart: its level, and whether it ends hidden.
using Rows = std::map<std::string, std::pair<int, bool>>;

class RowFrontEnd : public RecordingFrontEnd {
 public:
  Rows rows;
  std::function<void(const ChartEvent&)> handled;  // called once a chart's fate is settled
  void ChartHandled(const ChartEvent& event) override {
    RecordingFrontEnd::ChartHandled(event);
    rows[std::string(event.relative_path)] = {event.level.value_or(-2), event.disabled_after};
    if (handled) handled(event);
  }
};

// The level of chart `chart` of folder `folder` in the tree's `version`: one digit each, so
// that every chart has the same size and only the level tells two charts apart.
int LevelOf(int folder, int chart, int version) {
  return (folder * 5 + chart * 7 + version * 4) % 9 + 1;
}

std::string ChartPath(int folder, int chart) {
  return "mnt/g/f" + std::to_string(folder) + "/c" + std::to_string(chart) + ".bms";
}

class LevelCacheDriveTest : public ::testing::TestWithParam<DriveKind> {
 protected:
  void SetUp() override {
    setenv("XDG_CACHE_HOME", cache_tree_.Path("cache").c_str(), 1);
    tree_.MakeDir("mnt");
    image_ = std::make_unique<MountedImage>(GetParam(), tree_.Path("mnt"));
    if (!image_->mounted()) GTEST_SKIP() << image_->why_not();
    tree_.Write("mnt/g/clear.dat", "f0\\c0.bms\r\nf1\\c1.bms\r\n");
    for (int folder = 0; folder < kFolders; ++folder) {
      for (int chart = 0; chart < kChartsPerFolder; ++chart) WriteChart(folder, chart, 0);
    }
  }
  void TearDown() override {
    image_.reset();
    unsetenv("XDG_CACHE_HOME");
  }

  // Writes the chart in its version `version`, dated as every chart of the tree is (a tree
  // copied with its times, or unpacked from an archive).
  void WriteChart(int folder, int chart, int version) {
    const std::string path = tree_.Path(ChartPath(folder, chart));
    tree_.Write(ChartPath(folder, chart),
                Chart("#PLAYLEVEL " + std::to_string(LevelOf(folder, chart, version))));
    SetDate(path);
  }
  static void SetDate(const std::string& path) {
    const struct timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }

  // A run on the drive, some minutes after the charts were written (so that the cache may
  // trust what it reads): a dry run with the levels 3 and 10, or a real run that renames
  // nothing (so that the tree stays as it is) and keeps what it reads.
  Rows Run(bool level_cache, bool dry_run = true, Faults faults = {},
           std::function<void(const ChartEvent&)> handled = nullptr) {
    FaultPlatform platform(testing::SystemPlatformIn(65001), std::move(faults));
    RowFrontEnd front_end;
    front_end.game_dir = tree_.Path("mnt/g");
    front_end.easy = dry_run ? "3" : "-1";
    front_end.hard = dry_run ? "10" : "99";
    front_end.handled = std::move(handled);
    RunOptions options;
    options.level_cache = level_cache;
    options.dry_run = dry_run;
    options.started_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count() +
                         600'000'000'000;
    RunResult result = PerformDisableRun(platform, front_end, options);
    EXPECT_EQ(result.kind, RunResult::Kind::kDone) << result.message;
    return front_end.rows;
  }
  void Learn(Faults faults = {}) { Run(true, false, std::move(faults)); }

  // Looks every chart up once, in the reverse of the walk's order: a file system that hands
  // out file numbers at each mount hands them out in another order.
  void LookUpInReverse() {
    for (int folder = kFolders - 1; folder >= 0; --folder) {
      for (int chart = kChartsPerFolder - 1; chart >= 0; --chart) {
        struct stat st;
        ASSERT_EQ(stat(tree_.Path(ChartPath(folder, chart)).c_str(), &st), 0);
      }
    }
  }

  // Counts the charts a run with the cache decides other than a run that reads them all.
  void ExpectTheResultWithoutTheCache(Faults faults = {}) {
    const Rows read = Run(false, true, faults);
    const Rows cached = Run(true, true, faults);
    ASSERT_EQ(read.size(), static_cast<std::size_t>(kFolders * kChartsPerFolder));
    int differ = 0;
    for (const auto& [path, row] : read) {
      auto found = cached.find(path);
      if (found == cached.end() || found->second != row) ++differ;
    }
    EXPECT_EQ(differ, 0) << differ << " of " << read.size() << " rows differ from a run "
                         << "without the cache on " << testing::DriveName(GetParam());
  }

  TempTree tree_, cache_tree_;  // the image mounted at tree_'s "mnt"
  std::unique_ptr<MountedImage> image_;
};

TEST_P(LevelCacheDriveTest, AfterARemountNoChartTakesAnotherChartsLevel) {
  Learn();
  ASSERT_TRUE(image_->Remount()) << image_->why_not();
  LookUpInReverse();
  ExpectTheResultWithoutTheCache();
}

// The place is what keeps charts apart there, even if the drive were taken for one whose file
// numbers stay.
TEST_P(LevelCacheDriveTest, TakenForANativeDriveARemountStillGivesNoChartAnotherChartsLevel) {
  Faults native;
  native.file_system_type = [](const std::string&) { return std::string("ext4"); };
  Learn(native);
  ASSERT_TRUE(image_->Remount()) << image_->why_not();
  LookUpInReverse();
  ExpectTheResultWithoutTheCache(native);
}

TEST_P(LevelCacheDriveTest, AChartCopiedOverWithItsTimesKeptIsReadAgain) {
  Learn();
  for (int folder = 0; folder < kFolders; ++folder) {
    for (int chart = 0; chart + 1 < kChartsPerFolder; chart += 2) {
      const std::string from = tree_.Path(ChartPath(folder, chart + 1));
      const std::string to = tree_.Path(ChartPath(folder, chart));
      ASSERT_EQ(std::system(("cp --preserve=timestamps '" + from + "' '" + to + "'").c_str()), 0);
    }
  }
  ExpectTheResultWithoutTheCache();
}

TEST_P(LevelCacheDriveTest, AChartRewrittenInPlaceWithItsTimePutBackIsReadAgain) {
  Learn();
  for (int folder = 0; folder < kFolders; ++folder) {
    for (int chart = 0; chart < kChartsPerFolder; ++chart) {
      const std::string path = tree_.Path(ChartPath(folder, chart));
      ASSERT_EQ(
          std::system(("cp --preserve=timestamps '" + path + "' '" + path + ".time'").c_str()), 0);
      tree_.Write(ChartPath(folder, chart),
                  Chart("#PLAYLEVEL " + std::to_string(LevelOf(folder, chart, 1))));
      ASSERT_EQ(
          std::system(
              ("touch -r '" + path + ".time' '" + path + "' && rm '" + path + ".time'").c_str()),
          0);
    }
  }
  ExpectTheResultWithoutTheCache();
}

TEST_P(LevelCacheDriveTest, AChartDeletedAndMadeAgainIsReadAgain) {
  Learn();
  for (int folder = 0; folder < kFolders; ++folder) {
    for (int chart = 0; chart < kChartsPerFolder; ++chart) {
      ASSERT_EQ(unlink(tree_.Path(ChartPath(folder, chart)).c_str()), 0);
      WriteChart(folder, chart, 2);
    }
  }
  ExpectTheResultWithoutTheCache();
}

// Each chart is written again, its time put back, as soon as the run that keeps its level
// has read it.
TEST_P(LevelCacheDriveTest, AChartEditedDuringARunIsReadAgainByTheNext) {
  Run(true, false, {}, [&](const ChartEvent& event) {
    const std::string relative(event.relative_path);
    const int folder = relative[1] - '0';
    const int chart = std::stoi(relative.substr(4));
    WriteChart(folder, chart, 3);
  });
  ExpectTheResultWithoutTheCache();
}

// The trust is the file system's of each folder: a pack linked into the game directory from
// a FAT32 drive is read at every run, while the charts beside the link are known.
TEST(LevelCacheLinkedDriveTest, ChartsOnALinkedDriveThatCannotTellAnEditAreReadEveryTime) {
  TempTree tree, cache_tree;
  setenv("XDG_CACHE_HOME", cache_tree.Path("cache").c_str(), 1);
  tree.MakeDir("mnt");
  MountedImage drive(DriveKind::kFat32, tree.Path("mnt"));
  if (!drive.mounted()) {
    unsetenv("XDG_CACHE_HOME");
    GTEST_SKIP() << drive.why_not();
  }
  tree.Write("g/clear.dat", "");
  tree.Write("g/a/x.bms", Chart("#PLAYLEVEL 5"));
  tree.Write("g/a/y.bms", Chart("#PLAYLEVEL 7"));
  tree.Write("mnt/pack/z.bms", Chart("#PLAYLEVEL 9"));
  tree.Symlink(tree.Path("mnt/pack"), "g/pack");
  auto opened_by_a_run = [&] {
    std::vector<std::string> opened;
    Faults faults;
    faults.before_open = [&](const DirEntry& entry) { opened.push_back(entry.name); };
    FaultPlatform platform(testing::SystemPlatformIn(65001), faults);
    RecordingFrontEnd front_end;
    front_end.game_dir = tree.Path("g");
    RunOptions options;
    options.started_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count() +
                         600'000'000'000;
    EXPECT_EQ(PerformDisableRun(platform, front_end, options).kind, RunResult::Kind::kDone);
    std::sort(opened.begin(), opened.end());
    return opened;
  };
  EXPECT_EQ(opened_by_a_run(), (std::vector<std::string>{"x.bms", "y.bms", "z.bms"}));
  EXPECT_EQ(opened_by_a_run(), std::vector<std::string>{"z.bms"});
  EXPECT_EQ(opened_by_a_run(), std::vector<std::string>{"z.bms"});
  unsetenv("XDG_CACHE_HOME");
}

INSTANTIATE_TEST_SUITE_P(Drives, LevelCacheDriveTest,
                         ::testing::Values(DriveKind::kExfat, DriveKind::kFat32, DriveKind::kNtfs),
                         [](const auto& info) { return testing::DriveName(info.param); });

}  // namespace
}  // namespace lumwick::faults
