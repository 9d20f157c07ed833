#include "run/walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run/dry_run.h"
#include "run/errors.h"
#include "run/run_listener.h"
#include "run/run_record.h"
#include "support/fault_platform.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::FaultPlatform;
using testing::Faults;
using testing::ListingOrder;
using testing::TempTree;
using Files = std::map<std::string, std::string>;

class Refusals : public RunListener {
 public:
  void ChartHandled(const ChartEvent& event) override {
    if (!event.refused) return;
    list.push_back(event.refused->from + " -> " + event.refused->to);
    EXPECT_FALSE(event.refused->reason.empty());
  }
  std::vector<std::string> list;
};

class WalkTest : public ::testing::Test {
 protected:
  // Walks the tree's "g" as the game directory with the given clear record and levels.
  RunRecord Walk(Platform& platform, const std::string& clear_record, int32_t easy, int32_t hard) {
    RunRecord tally;
    tally.clear_list = ClearList(platform, clear_record, game());
    tally.easy_level = easy;
    tally.hard_level = hard;
    WalkGameTree(platform, game(), tally, &refusals_);
    return tally;
  }
  RunRecord Walk(const std::string& clear_record, int32_t easy, int32_t hard) {
    return Walk(platform_, clear_record, easy, hard);
  }
  std::string game() const { return tree_.Path("g"); }
  // Calls `check` with the system's platform listing in each order, on a tree that `make`
  // writes anew each time.
  template <typename MakeFn, typename CheckFn>
  void InEveryOrder(MakeFn&& make, CheckFn&& check) {
    for (const ListingOrder& order : testing::TestOrders()) {
      SCOPED_TRACE("listed " + order.Name());
      std::filesystem::remove_all(tree_.root());
      std::filesystem::create_directory(tree_.root());
      make();
      refusals_.list.clear();
      Faults faults;
      faults.order = order;
      FaultPlatform ordered(platform_, faults);
      check(ordered);
    }
  }
  // The files below "g" (without "g/"), directories left out.
  Files Charts() const {
    Files files;
    for (const auto& [path, content] : tree_.Snapshot()) {
      if (content != "<dir>" && path.rfind("g/", 0) == 0) files[path.substr(2)] = content;
    }
    return files;
  }

  TempTree tree_;
  Platform& platform_ = testing::SystemPlatformIn(65001);
  Refusals refusals_;
};

TEST_F(WalkTest, RestoresReadsAndDisablesByBothThresholds) {
  const Files before = {
      {"Pack/easy_at.bms", Chart("#PLAYLEVEL 3")},     // cleared, at the easy level
      {"Pack/easy_above.bms", Chart("#PLAYLEVEL 4")},  // cleared, above it
      {"Pack/hard_at.BMS", Chart("#PLAYLEVEL 10")},    // uncleared, at the hard level
      {"Pack/hard_below.bms", Chart("#PLAYLEVEL 9")},  // uncleared, below it
      {"Pack/was_off.$$$", Chart("#PLAYLEVEL 5")},     // restored and left on
      {"Pack/Stays_Off.$$$", Chart("#PLAYLEVEL 16")},  // restored and disabled again
      {"Pack/no_level.$$$", Chart("#TITLE none")},     // restored, never counted
      {"Pack/too_high.bms", Chart("#PLAYLEVEL 17")},
      {"Pack/negative.bms", Chart("#PLAYLEVEL -3")},
      {"Pack/Deep/Cleared.bms", Chart("#PLAYLEVEL 0")},
  };
  for (const auto& [path, content] : before) tree_.Write("g/" + path, content);
  const std::string record =
      "pack\\easy_at.bms\r\nPACK\\EASY_ABOVE.BMS\r\npack\\deep\\cleared.bms\r\n";
  tree_.Write("g/clear.dat", record);

  RunRecord tally = Walk(record, 3, 10);

  EXPECT_EQ(Charts(), (Files{
                          {"clear.dat", tree_.Read("g/clear.dat")},
                          {"Pack/easy_at.$$$", Chart("#PLAYLEVEL 3")},
                          {"Pack/easy_above.bms", Chart("#PLAYLEVEL 4")},
                          {"Pack/hard_at.$$$", Chart("#PLAYLEVEL 10")},
                          {"Pack/hard_below.bms", Chart("#PLAYLEVEL 9")},
                          {"Pack/was_off.bms", Chart("#PLAYLEVEL 5")},
                          {"Pack/stays_off.$$$", Chart("#PLAYLEVEL 16")},
                          {"Pack/no_level.bms", Chart("#TITLE none")},
                          {"Pack/too_high.bms", Chart("#PLAYLEVEL 17")},
                          {"Pack/negative.bms", Chart("#PLAYLEVEL -3")},
                          {"Pack/Deep/cleared.$$$", Chart("#PLAYLEVEL 0")},
                      }));
  LevelCounters sum{}, cleared{}, disabled{};
  sum[0] = sum[3] = sum[4] = sum[5] = sum[9] = sum[10] = sum[16] = 1;
  cleared[0] = cleared[3] = cleared[4] = 1;
  disabled[0] = disabled[3] = disabled[10] = disabled[16] = 1;
  EXPECT_EQ(tally.seen, sum);
  EXPECT_EQ(tally.cleared, cleared);
  EXPECT_EQ(tally.disabled, disabled);

  // Every run decides afresh: with other levels the same tree comes out otherwise.
  RunRecord again = Walk("", 16, 17);
  EXPECT_EQ(again.disabled, LevelCounters{});
  EXPECT_EQ(Charts().count("Pack/easy_at.bms"), 1u);
  EXPECT_EQ(Charts().count("Pack/stays_off.bms"), 1u);
}

TEST_F(WalkTest, OnlyTheBmsExtensionMakesAChart) {
  const char* names[] = {"x.bms.txt", "x.bmsx", "x.bm", "noext", "x.$$$.txt",
#ifndef _WIN32  // Windows drops a name's last dot where the name is made
                         "dot."
#endif
  };
  for (const char* name : names) tree_.Write(std::string("g/") + name, Chart("#PLAYLEVEL 1"));
  tree_.Write("g/a.b.BMS", Chart("#PLAYLEVEL 1"));
  tree_.Write("g/.bms", Chart("#PLAYLEVEL 1"));
  tree_.Write("g/TUNE.$$$", Chart("#PLAYLEVEL 2"));
  RunRecord tally = Walk("", 16, 1);
  Files after = Charts();
  for (const char* name : names) EXPECT_EQ(after.count(name), 1u) << name;
  EXPECT_EQ(after.count("a.b.$$$"), 1u);
  EXPECT_EQ(after.count(".$$$"), 1u);
  EXPECT_EQ(after.count("tune.$$$"), 1u);
  EXPECT_EQ(tally.seen[1], 2);
  EXPECT_EQ(tally.seen[2], 1);
  EXPECT_EQ(tally.disabled[1] + tally.disabled[2], 3);
}

TEST_F(WalkTest, DirectoriesNamedLikeChartsAreOnlyWalked) {
  tree_.Write("g/songs.bms/inner.bms", Chart("#PLAYLEVEL 7"));
  tree_.Write("g/Pack.$$$/other.$$$", Chart("#PLAYLEVEL 7"));
  RunRecord tally = Walk("", 16, 7);
  EXPECT_EQ(Charts(), (Files{{"songs.bms/inner.$$$", Chart("#PLAYLEVEL 7")},
                             {"Pack.$$$/other.$$$", Chart("#PLAYLEVEL 7")}}));
  EXPECT_EQ(tally.seen[7], 2);
  EXPECT_EQ(tally.disabled[7], 2);
}

TEST_F(WalkTest, AChartThatCannotBeRestoredIsLeftAlone) {
  // Both names in one directory: the restore cannot take place, and the ".bms" beside it is
  // read and counted once, as itself.
  tree_.Write("g/tune.bms", Chart("#PLAYLEVEL 8"));
  tree_.Write("g/tune.$$$", Chart("#PLAYLEVEL 2"));
  RunRecord tally = Walk("", 16, 8);
  EXPECT_EQ(tally.seen[8], 1);
  EXPECT_EQ(tally.seen[2], 0);
  EXPECT_EQ(tally.disabled[8], 0);  // its ".$$$" name is taken
  EXPECT_EQ(Charts(),
            (Files{{"tune.bms", Chart("#PLAYLEVEL 8")}, {"tune.$$$", Chart("#PLAYLEVEL 2")}}));
  EXPECT_EQ(refusals_.list.size(), 2u);

  // A restore that the file system refuses, with no ".bms" beside it: nothing is read.
  TempTree other;
  other.Write("g/lone.$$$", Chart("#PLAYLEVEL 2"));
  Faults faults;
  faults.refuse_rename = [](const DirEntry&, const std::string&) {
    return std::string("refused by the test");
  };
  FaultPlatform refusing(platform_, faults);
  RunRecord lone;
  WalkGameTree(refusing, other.Path("g"), lone, nullptr);
  EXPECT_EQ(lone.seen, LevelCounters{});
  EXPECT_TRUE(other.Exists("g/lone.$$$"));
}

TEST_F(WalkTest, OnlyRenamesThatTookPlaceAreCountedAsDisabled) {
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 12"));
  tree_.Write("g/b.bms", Chart("#PLAYLEVEL 12"));
  Faults faults;
  faults.refuse_rename = [](const DirEntry& entry, const std::string&) {
    return std::string(entry.name == "b.bms" ? "refused by the test" : "");
  };
  FaultPlatform platform(platform_, faults);
  RunRecord tally = Walk(platform, "", 16, 1);
  EXPECT_EQ(tally.seen[12], 2);
  EXPECT_EQ(tally.disabled[12], 1);
  EXPECT_EQ(refusals_.list,
            std::vector<std::string>{tree_.Path("g/b.bms") + " -> " + tree_.Path("g/b.$$$")});
}

TEST_F(WalkTest, TheFirstListedEntryIsHandledInFull) {
  // Listed without "." and "..", as a drive's root is: its first entry is a chart.
  tree_.Write("g/only.bms", Chart("#PLAYLEVEL 4"));
  Faults faults;
  faults.hide_dots = true;
  FaultPlatform platform(platform_, faults);
  RunRecord tally = Walk(platform, "", 16, 1);
  EXPECT_EQ(tally.seen[4], 1);
  EXPECT_TRUE(tree_.Exists("g/only.$$$"));
}

TEST_F(WalkTest, AnEntryListedAgainUnderItsNewNameIsNotHandledTwice) {
  for (int i = 0; i < 20; ++i)
    tree_.Write("g/c" + std::to_string(i) + ".$$$", Chart("#PLAYLEVEL 6"));
  Faults faults;
  faults.relist_renamed = true;
  FaultPlatform platform(platform_, faults);
  RunRecord tally = Walk(platform, "", 6, 6);
  EXPECT_EQ(tally.seen[6], 20);
  EXPECT_EQ(tally.disabled[6], 20);
  EXPECT_EQ(Charts().size(), 20u);
}

TEST_F(WalkTest, EveryChartOfABigDirectoryIsCountedExactlyOnce) {
  // Renaming while listing makes entries reappear on hashed directories; none may count twice.
  constexpr int kCharts = 3000;
  for (int i = 0; i < kCharts; ++i) {
    tree_.Write("g/Chart" + std::to_string(i) + (i % 2 ? ".BMS" : ".$$$"), Chart("#PLAYLEVEL 1"));
  }
  RunRecord tally = Walk("", 16, 1);
  EXPECT_EQ(tally.seen[1], kCharts);
  EXPECT_EQ(tally.disabled[1], kCharts);
  Files after = Charts();
  EXPECT_EQ(after.size(), static_cast<std::size_t>(kCharts));
  for (int i = 0; i < kCharts; ++i)
    ASSERT_EQ(after.count("chart" + std::to_string(i) + ".$$$"), 1u) << i;
}

TEST_F(WalkTest, LongPathsAreNeverCut) {
  std::string deep = "g";
  while (deep.size() < 400) deep += "/a_rather_long_directory_name";
  tree_.Write(deep + "/x.bms", Chart("#PLAYLEVEL 2"));
  RunRecord tally = Walk("", 16, 2);
  EXPECT_EQ(tally.seen[2], 1);
  EXPECT_TRUE(tree_.Exists(deep + "/x.$$$"));
}

// Symbolic links (Wine makes none) and case twins (Windows holds none) exist only here; the
// Windows platform's own tests cover its junctions.
#ifndef _WIN32
TEST_F(WalkTest, LinkLoopsEndAndLinkedChartsCount) {
  InEveryOrder(
      [&] {
        tree_.Write("g/a/tune.bms", Chart("#PLAYLEVEL 3"));
        tree_.Symlink("..", "g/a/up");
        tree_.Symlink(".", "g/a/here");
        tree_.Write("elsewhere/linked.bms", Chart("#PLAYLEVEL 3"));
        tree_.Symlink("../elsewhere", "g/b");
      },
      [&](Platform& platform) {
        RunRecord tally = Walk(platform, "", 16, 3);
        EXPECT_EQ(tally.seen[3], 2);
        EXPECT_TRUE(tree_.Exists("g/a/tune.$$$"));
        EXPECT_TRUE(tree_.Exists("elsewhere/linked.$$$"));
      });
}

TEST_F(WalkTest, CaseTwinsAreEachHandledAsThemselves) {
  InEveryOrder(
      [&] {
        tree_.Write("g/Tune.bms", Chart("#PLAYLEVEL 5"));
        tree_.Write("g/tune.bms", Chart("#PLAYLEVEL 6"));
      },
      [&](Platform& platform) {
        RunRecord tally = Walk(platform, "tune.bms", 16, 1);
        EXPECT_EQ(tally.seen[5], 1);
        EXPECT_EQ(tally.seen[6], 1);
        EXPECT_EQ(tally.cleared[5] + tally.cleared[6], 2);
        // "tune.bms" takes "tune.$$$"; "Tune.bms" is kept from it, since its restore would
        // meet "tune.bms", or "tune.bms" has it already.
        EXPECT_EQ(tally.disabled[6], 1);
        EXPECT_EQ(Charts(), (Files{{"Tune.bms", Chart("#PLAYLEVEL 5")},
                                   {"tune.$$$", Chart("#PLAYLEVEL 6")}}));
        EXPECT_EQ(refusals_.list,
                  (std::vector<std::string>{game() + "/Tune.bms -> " + game() + "/tune.$$$"}));
      });
}

// Step by step, a hidden case twin is restored, and its disable again refused: the refusal
// names the chart by the name it has then, in a dry run as in the real one.
TEST_F(WalkTest, ARefusalNamesTheChartByTheNameItHasThen) {
  InEveryOrder(
      [&] {
        tree_.Write("g/a.$$$", Chart("#PLAYLEVEL 4"));
        tree_.Write("g/A.$$$", Chart("#PLAYLEVEL 4"));
      },
      [&](Platform& platform) {
        DryRunPlatform dry_run(platform);
        Walk(dry_run, "", 16, 0);
        const std::vector<std::string> foreseen = refusals_.list;
        refusals_.list.clear();
        Walk(platform, "", 16, 0);
        EXPECT_EQ(refusals_.list, foreseen);
        ASSERT_EQ(refusals_.list.size(), 2u);
        // The first restored is shown, as "a.bms"; the other's restore meets it.
        EXPECT_EQ(Charts().count("a.bms"), 1u);
        for (const std::string& refusal : refusals_.list) {
          const std::string from = refusal.substr(0, refusal.find(" -> "));
          EXPECT_NE(from, refusal.substr(refusal.find(" -> ") + 4)) << refusal;
        }
        EXPECT_EQ(refusals_.list.front(), game() + "/a.bms -> " + game() + "/a.$$$");
      });
}
#endif

TEST_F(WalkTest, DirectoriesThatCannotBeListedAreSkippedQuietly) {
  tree_.Write("g/a/one.bms", Chart("#PLAYLEVEL 1"));
  tree_.Write("g/b/two.bms", Chart("#PLAYLEVEL 1"));
  Faults faults;
  faults.refuse_subdirectory = [](const DirEntry& entry) { return entry.name == "a"; };
  FaultPlatform platform(platform_, faults);
  RunRecord tally = Walk(platform, "", 16, 1);
  EXPECT_EQ(tally.seen[1], 1);
  EXPECT_TRUE(tree_.Exists("g/a/one.bms"));
  EXPECT_TRUE(tree_.Exists("g/b/two.$$$"));

  Faults broken;
  broken.break_listing_after = 0;
  FaultPlatform empty(platform_, broken);
  EXPECT_EQ(Walk(empty, "", 16, 1).seen, LevelCounters{});

  RunRecord none;
  WalkGameTree(platform_, tree_.Path("missing"), none, nullptr);
  EXPECT_EQ(none.seen, LevelCounters{});
}

// A folder the system will not list is passed over; but one that cannot be listed because the
// program has run out of open files ends the walk with that error and the folder's path:
// its charts must not vanish from the run by the program's own limit.
TEST_F(WalkTest, AFolderIsPassedOverUnlessTheProgramIsOutOfOpenFiles) {
  tree_.Write("g/a/deep/one.bms", Chart("#PLAYLEVEL 1"));
  tree_.Write("g/two.bms", Chart("#PLAYLEVEL 1"));
  const struct {
    int code;
    bool ends;
  } cases[] = {
      {kErrorAccessDenied, false}, {kErrorFileNotFound, false},    {kErrorPathNotFound, false},
      {kErrorIoDevice, false},     {kErrorTooManyOpenFiles, true},
  };
  for (const auto& c : cases) {
    Faults faults;
    faults.subdirectory_error = [&](const DirEntry& entry) {
      return entry.name == "deep" ? c.code : 0;
    };
    FaultPlatform platform(platform_, faults);
    DryRunPlatform dry_run(platform);  // which must foresee the same end
    for (Platform* walked : {static_cast<Platform*>(&platform), static_cast<Platform*>(&dry_run)}) {
      RunRecord tally;
      try {
        WalkGameTree(*walked, game(), tally, nullptr);
        EXPECT_FALSE(c.ends) << c.code;
        EXPECT_EQ(tally.seen[1], 1) << c.code;  // two.bms only
      } catch (const IoError& e) {
        EXPECT_TRUE(c.ends) << c.code;
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.path(), tree_.Path("g/a/deep"));
      }
    }
  }
}

TEST_F(WalkTest, AChartThatCannotBeReadEndsTheWalkAndKeepsEarlierRenames) {
  tree_.Write("g/a/first.bms", Chart("#PLAYLEVEL 1"));
  tree_.Write("g/b/locked.bms", Chart("#PLAYLEVEL 1"));
  tree_.Write("g/c/later.bms", Chart("#PLAYLEVEL 1"));
  Faults faults;
  faults.open_error = [](const DirEntry& entry) { return entry.name == "locked.bms" ? 32 : 0; };
  FaultPlatform platform(platform_, faults);
  RunRecord tally;
  tally.hard_level = 1;
  // Directories are listed in the file system's order: only what sorts before the locked
  // chart is known to be done; the locked chart stays as it was.
  try {
    WalkGameTree(platform, game(), tally, nullptr);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 32);
    EXPECT_EQ(e.message(), "I/O エラー (32)");
  }
  EXPECT_TRUE(tree_.Exists("g/b/locked.bms"));
  EXPECT_EQ(tally.disabled[1], tally.seen[1]);
  EXPECT_EQ(static_cast<int>(tree_.Exists("g/a/first.$$$")) +
                static_cast<int>(tree_.Exists("g/c/later.$$$")),
            tally.disabled[1]);
}

TEST_F(WalkTest, AChartThatVanishesBeforeItIsReadEndsTheWalk) {
  tree_.Write("g/gone.bms", Chart("#PLAYLEVEL 1"));
  Faults faults;
  faults.before_open = [this](const DirEntry&) { std::remove(tree_.Path("g/gone.bms").c_str()); };
  FaultPlatform platform(platform_, faults);
  try {
    Walk(platform, "", 16, 1);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 2);
    EXPECT_EQ(e.message(), "ファイルが見つかりません");
  }
}

TEST(WalkShiftJisTest, ShiftJisClearRecordMatchesUtf8NamesOnDisk) {
  TempTree tree;
  Platform& cp932 = testing::SystemPlatformIn(932);
  tree.Write("g/曲集/ＳＯＮＧ.BMS", Chart("#PLAYLEVEL 2"));
  tree.Write("g/曲集/other.bms", Chart("#PLAYLEVEL 2"));
  // "曲集\ｓｏｎｇ.bms" in Shift-JIS, in another letter case than the name on disk.
  const std::string line = "\x8B\xC8\x8F\x57\\\x82\x93\x82\x8F\x82\x8E\x82\x87.bms";
  RunRecord tally;
  tally.clear_list = ClearList(cp932, line + "\r\n", cp932.FromUtf8(tree.Path("g")));
  tally.easy_level = 2;
  tally.hard_level = 17;
  WalkGameTree(cp932, cp932.FromUtf8(tree.Path("g")), tally, nullptr);
  EXPECT_EQ(tally.seen[2], 2);
  EXPECT_EQ(tally.cleared[2], 1);
  EXPECT_EQ(tally.disabled[2], 1);
  EXPECT_TRUE(tree.Exists("g/曲集/ｓｏｎｇ.$$$"));
  EXPECT_TRUE(tree.Exists("g/曲集/other.bms"));
}

}  // namespace
}  // namespace lumwick
