// The level cache on Windows: identities come from the directories' own listings.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "run/disable_run.h"
#include "support/fault_platform.h"
#include "support/recording_front_end.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"
#include "win32/wide.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::FaultPlatform;
using testing::Faults;
using testing::RecordingFrontEnd;
using testing::TempTree;
using testing::Wide;

class Win32LevelCacheTest : public ::testing::Test {
 protected:
  // The cache goes to a folder of the test's own, as %LOCALAPPDATA% names it.
  void SetUp() override {
    cache_tree_.Write("local/keep", "");
    SetEnvironmentVariableW(L"LOCALAPPDATA", Wide(cache_tree_.Path("local")).c_str());
  }
  void TearDown() override { SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr); }

  struct Outcome {
    RunResult result;
    std::string report;
    std::vector<std::string> opened;
  };

  // A run some minutes after the tree was written, so that the cache may trust it.
  Outcome Run(bool level_cache = true) {
    Outcome outcome;
    Faults faults;
    faults.before_open = [&](const DirEntry& entry) { outcome.opened.push_back(entry.name); };
    FaultPlatform counting(platform_, faults);
    RecordingFrontEnd front_end;
    front_end.game_dir = tree_.Path("g");
    front_end.easy = "3";
    front_end.hard = "10";
    RunOptions options;
    options.level_cache = level_cache;
    options.started_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count() +
                         std::chrono::nanoseconds(std::chrono::minutes(10)).count();
    outcome.result = PerformDisableRun(counting, front_end, options);
    outcome.report = front_end.report;
    return outcome;
  }

  TempTree tree_, cache_tree_;
  Platform& platform_ = testing::SystemPlatformIn(65001);
};

TEST_F(Win32LevelCacheTest, KnownChartsAreNotOpenedAndARewrittenOneIs) {
  tree_.Write("g/clear.dat", "a\\easy.bms\r\n");
  tree_.Write("g/a/easy.bms", Chart("#PLAYLEVEL 2"));
  tree_.Write("g/a/hard.bms", Chart("#PLAYLEVEL 12"));
  tree_.Write("g/a/mid.bms", Chart("#PLAYLEVEL 7"));
  Outcome first = Run();
  ASSERT_EQ(first.result.kind, RunResult::Kind::kDone) << first.result.message;
  EXPECT_EQ(first.opened.size(), 3u);
  // A rename may change what a chart's identity holds: a run or two later nothing is opened.
  Outcome later = Run();
  for (int run = 0; run < 2 && !later.opened.empty(); ++run) later = Run();
  EXPECT_EQ(later.report, first.report);
  EXPECT_EQ(later.opened, std::vector<std::string>{});

  // Rewritten with the same length and its last-write time put back: read again.
  const std::wstring mid = Wide(tree_.Path("g/a/mid.bms"));
  FILETIME written = {};
  HANDLE file = CreateFileW(mid.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  GetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  tree_.Write("g/a/mid.bms", Chart("#PLAYLEVEL 9"));
  file = CreateFileW(mid.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  Outcome changed = Run();
  EXPECT_EQ(changed.opened, std::vector<std::string>{"mid.bms"});
  EXPECT_EQ(Run(false).report, changed.report);
  EXPECT_NE(changed.report, first.report);  // level 9 counted, no longer 7
  // Without the cache every chart is read.
  EXPECT_EQ(Run(false).opened.size(), 3u);
}

}  // namespace
}  // namespace lumwick
