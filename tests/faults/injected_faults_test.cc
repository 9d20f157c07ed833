// Faults injected into a real run on real temporary trees: each ends in exactly its own
// outcome, and none loses, replaces or duplicates a file.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "faults/inventory.h"
#include "faults/report_counts.h"
#include "run/disable_run.h"
#include "run/errors.h"
#include "support/fault_platform.h"
#include "support/recording_front_end.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick::faults {
namespace {

using lumwick::testing::Chart;
using lumwick::testing::FaultPlatform;
using lumwick::testing::Faults;
using lumwick::testing::ListingOrder;
using lumwick::testing::RecordingFrontEnd;
using lumwick::testing::TempTree;
using Events = std::vector<std::string>;

std::string ZeroReport() {
  std::string report = "Level\tSum\tCleared\tDisabled\r\n";
  for (int level = 0; level < 17; ++level) report += std::to_string(level) + "\t0\t0\t0\r\n";
  return report;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class InjectedFaultTest : public ::testing::Test {
 protected:
  InjectedFaultTest() {
    faults_.listed = [this](const DirEntry& entry) {
      if (entry.name != "." && entry.name != "..") listed_.push_back(entry.name);
    };
  }

  std::string game() const { return tree_.Path("g"); }

  // Calls `check` once in each listing order, on a tree that `make` writes anew each time.
  template <typename MakeFn, typename CheckFn>
  void InEveryOrder(MakeFn&& make, CheckFn&& check) {
    for (const ListingOrder& order : lumwick::testing::TestOrders()) {
      SCOPED_TRACE("listed " + order.Name());
      std::filesystem::remove_all(game());
      make();
      faults_.order = order;
      check();
    }
    faults_.order = {};
  }

  // The whole run as the window makes it; the message and code of an error that ends it.
  void Run(RecordingFrontEnd& front_end, const std::string& easy, const std::string& hard) {
    front_end.game_dir = game();
    front_end.easy = easy;
    front_end.hard = hard;
    before_ = TakeInventory(tree_.root());
    RunResult result = PerformDisableRun(injecting_, front_end);
    if (result.kind == RunResult::Kind::kError) {
      error_ = platform_.ToUtf8(result.message);
      code_ = result.code;
    }
    after_ = TakeInventory(tree_.root());
  }

  // The same run through lumwick-cli's code: its exit code, output and error output.
  int RunCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    before_ = TakeInventory(tree_.root());
    int code = lumwick::RunCli(injecting_, args, out, err);
    after_ = TakeInventory(tree_.root());
    out_ = out.str();
    err_ = err.str();
    return code;
  }

  TempTree tree_;
  Platform& platform_ = testing::SystemPlatformIn(65001);
  FaultPlatform injecting_{platform_, {}};
  Faults& faults_ = injecting_.faults();
  std::vector<std::string> listed_;  // every listed name but "." and ".."
  RecordingFrontEnd front_end_;
  Inventory before_, after_;
  std::optional<std::string> error_;
  int code_ = 0;
  std::string out_, err_;
};

TEST_F(InjectedFaultTest, ATopDirectoryThatCannotBeListedCountsNothingAndChangesNothing) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 5"));
  tree_.Write("g/s/b.$$$", Chart("#PLAYLEVEL 5"));
  faults_.refuse_listing = [&](const std::string& where) { return where == game(); };
  Run(front_end_, "16", "1");
  EXPECT_FALSE(error_);
  EXPECT_EQ(front_end_.events, (Events{"disable", "enable", "report"}));
  EXPECT_EQ(front_end_.report, ZeroReport());
  EXPECT_EQ(before_, after_);
}

TEST_F(InjectedFaultTest, ASubdirectoryThatCannotBeListedIsPassedOverQuietly) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/locked/x.$$$", Chart("#PLAYLEVEL 3"));
  tree_.Write("g/locked/deeper/y.bms", Chart("#PLAYLEVEL 3"));
  tree_.Write("g/open/z.bms", Chart("#PLAYLEVEL 3"));
  faults_.refuse_listing = [](const std::string& where) { return where == "locked"; };
  Run(front_end_, "16", "1");
  EXPECT_FALSE(error_);
  EXPECT_EQ(front_end_.events, (Events{"disable", "enable", "report"}));
  EXPECT_EQ(LevelOf(front_end_.report, 3), (Counts{1, 0, 1}));
  EXPECT_TRUE(tree_.Exists("g/locked/x.$$$"));
  EXPECT_TRUE(tree_.Exists("g/locked/deeper/y.bms"));
  EXPECT_TRUE(tree_.Exists("g/open/z.$$$"));
  EXPECT_TRUE(NothingLost(NameRules::kUtf8, before_, after_));
}

TEST_F(InjectedFaultTest, AListingThatBreaksOffLeavesTheRestOfItsDirectoryAsItWas) {
  tree_.Write("g/clear.dat", "");
  for (int i = 0; i < 6; ++i) {
    tree_.Write("g/s/C" + std::to_string(i) + ".BMS", Chart("#PLAYLEVEL 4"));
    tree_.Write("g/s/D" + std::to_string(i) + ".$$$", Chart("#PLAYLEVEL 0"));
  }
  tree_.Write("g/t/after.bms", Chart("#PLAYLEVEL 4"));
  // The listing of s ends after its sixth entry, "." and ".." included.
  faults_.break_listing = [](const std::string& dir, int index) {
    return dir == "s" && index == 6;
  };
  Run(front_end_, "16", "1");
  EXPECT_FALSE(error_);
  EXPECT_EQ(front_end_.events, (Events{"disable", "enable", "report"}));
  int listed_c = 0, listed_d = 0;
  for (int i = 0; i < 6; ++i) {
    std::string c = "C" + std::to_string(i), d = "D" + std::to_string(i);
    bool c_listed = Contains(listed_, c + ".BMS");
    bool d_listed = Contains(listed_, d + ".$$$");
    listed_c += c_listed;
    listed_d += d_listed;
    // Listed: disabled (level 4) or restored (level 0, below the hard level); else as it was.
    EXPECT_TRUE(tree_.Exists("g/s/" + (c_listed ? "c" + std::to_string(i) + ".$$$" : c + ".BMS")));
    EXPECT_TRUE(tree_.Exists("g/s/" + (d_listed ? "d" + std::to_string(i) + ".bms" : d + ".$$$")));
  }
  EXPECT_GT(listed_c + listed_d, 0);
  EXPECT_LT(listed_c + listed_d, 12);
  EXPECT_TRUE(tree_.Exists("g/t/after.$$$"));  // the walk goes on after that directory
  EXPECT_EQ(LevelOf(front_end_.report, 4), (Counts{listed_c + 1, 0, listed_c + 1}));
  EXPECT_EQ(LevelOf(front_end_.report, 0), (Counts{listed_d, 0, 0}));
  EXPECT_TRUE(NothingLost(NameRules::kUtf8, before_, after_));
}

TEST_F(InjectedFaultTest, AChartThatCannotBeOpenedEndsTheRunAndKeepsEarlierRenames) {
  tree_.Write("g/clear.dat", "");
  for (const char* name : {"a.bms", "b.bms", "c.bms", "d.bms"}) {
    tree_.Write(std::string("g/") + name, Chart("#PLAYLEVEL 2"));
  }
  faults_.open_error = [](const DirEntry& entry) { return entry.name == "c.bms" ? 32 : 0; };
  EXPECT_EQ(RunCli({"--hard", "1", game()}), kExitRunFailed);
  // No "." after a ")"; then the chart's real path.
  EXPECT_EQ(err_, "I/O エラー (32)\n" + tree_.Path("g/c.bms") + "\n");
  EXPECT_EQ(out_, "");  // no report
  // Charts listed before c are disabled; c and the rest are as they were.
  auto c = std::find(listed_.begin(), listed_.end(), "c.bms");
  ASSERT_NE(c, listed_.end());
  EXPECT_EQ(c + 1, listed_.end());  // nothing is listed after the failure
  const std::vector<std::string> earlier(listed_.begin(), c);
  for (std::string stem : {"a", "b", "c", "d"}) {
    bool disabled = Contains(earlier, stem + ".bms");
    EXPECT_TRUE(tree_.Exists("g/" + stem + (disabled ? ".$$$" : ".bms"))) << stem;
  }
  EXPECT_TRUE(NothingLost(NameRules::kUtf8, before_, after_));
}

TEST_F(InjectedFaultTest, AReadThatFailsEndsTheRunWithItsCode) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/first.bms", Chart("#PLAYLEVEL 2"));
  faults_.read_error = [](const DirEntry& entry, int) { return entry.name == "first.bms" ? 5 : 0; };
  Run(front_end_, "16", "1");
  EXPECT_EQ(error_, "ファイルへのアクセスが拒否されました");
  EXPECT_EQ(code_, 5);
  EXPECT_EQ(front_end_.events, (Events{"disable", "enable"}));
  EXPECT_EQ(before_, after_);
}

TEST_F(InjectedFaultTest, AReadThatFailsPastTheFirstBlockEndsTheRunToo) {
  tree_.Write("g/clear.dat", "");
  // No level line in 64 KiB: the reader must read on, and the second read fails.
  tree_.Write("g/long.bms", std::string(65536, 'x'));
  faults_.read_error = [](const DirEntry&, int index) { return index == 1 ? 1117 : 0; };
  EXPECT_EQ(RunCli({game()}), kExitRunFailed);
  EXPECT_EQ(err_, "I/O エラー (1117)\n" + tree_.Path("g/long.bms") + "\n");
  EXPECT_EQ(before_, after_);
}

TEST_F(InjectedFaultTest, RefusedRenamesAreReportedAndLeaveTheirFilesAsTheyWere) {
  // As on a read-only mount: no rename takes place in "ro". (Tests run as root, where
  // permission bits stop no rename, so the refusal is injected.)
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/ro/x.$$$", Chart("#PLAYLEVEL 5"));  // to be restored
  tree_.Write("g/ro/y.bms", Chart("#PLAYLEVEL 7"));  // to be disabled
  tree_.Write("g/ro/z.$$$", Chart("#PLAYLEVEL 7"));  // to stay disabled: needs no rename
  faults_.refuse_rename = [](const DirEntry&, const std::string&) {
    return std::string("Read-only file system");
  };
  EXPECT_EQ(RunCli({"--hard", "6", game()}), kExitOk);
  // Each chart is read and counted; those whose rename was refused are not counted as
  // disabled, and the one that stays disabled is.
  EXPECT_EQ(LevelOf(out_, 5), (Counts{1, 0, 0}));
  EXPECT_EQ(LevelOf(out_, 7), (Counts{2, 0, 1}));
  EXPECT_NE(err_.find("cannot rename " + game() + "/ro/x.$$$ to " + game() +
                      "/ro/x.bms: Read-only file system\n"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("/ro/y.bms to " + game() + "/ro/y.$$$: Read-only file system\n"),
            std::string::npos)
      << err_;
  EXPECT_EQ(err_.find("z."), std::string::npos) << err_;
  EXPECT_EQ(before_, after_);
}

TEST_F(InjectedFaultTest, RenamesOnAReadOnlyMountAreRefusedAndChangeNothing) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/x.$$$", Chart("#PLAYLEVEL 5"));
  tree_.Write("g/y.bms", Chart("#PLAYLEVEL 7"));
  tree_.Write("g/z.$$$", Chart("#PLAYLEVEL 7"));
  tree_.Write("g/Up.$$$", Chart("#PLAYLEVEL 7"));
  const Inventory start = TakeInventory(tree_.root());
  // The game directory mounted read-only over itself, in a mount namespace of the child's own.
  pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(game().c_str(), game().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, game().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      _exit(77);
    }
    std::ostringstream out, err;
    int code = lumwick::RunCli(platform_, {"--hard", "6", game()}, out, err);
    std::ofstream(tree_.Path("out")) << out.str();
    std::ofstream(tree_.Path("err")) << err.str();
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no permission to mount here";
  EXPECT_EQ(WEXITSTATUS(status), kExitOk);
  const std::string out = tree_.Read("out"), err = tree_.Read("err");
  // x and y counted, not disabled; z stays disabled without a rename, and Up, whose rename
  // to its lowercase name is refused, stays disabled too.
  EXPECT_EQ(LevelOf(out, 5), (Counts{1, 0, 0}));
  EXPECT_EQ(LevelOf(out, 7), (Counts{3, 0, 2}));
  EXPECT_NE(err.find(" " + game() + "/Up.$$$ to " + game() + "/up.$$$: Read-only file system\n"),
            std::string::npos)
      << err;
  // Real paths, which exist on the mount.
  EXPECT_NE(err.find(" " + game() + "/x.$$$ to " + game() + "/x.bms: Read-only file system\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(" " + game() + "/y.bms to " + game() + "/y.$$$: Read-only file system\n"),
            std::string::npos)
      << err;
  Inventory now = TakeInventory(tree_.root());
  for (auto it = now.begin(); it != now.end();) {
    it = it->second.dir.empty() && (it->second.name == "out" || it->second.name == "err")
             ? now.erase(it)
             : std::next(it);
  }
  EXPECT_EQ(start, now);
}

TEST_F(InjectedFaultTest, ACaseTwinStopsADisableButARestoreOnlyByItsVeryName) {
  InEveryOrder(
      [&] {
        tree_.Write("g/clear.dat", "");
        tree_.Write("g/TUNE.$$$", Chart("#PLAYLEVEL 5") + "upper");
        tree_.Write("g/tune.bms", Chart("#PLAYLEVEL 5") + "lower");
      },
      [&] {
        EXPECT_EQ(RunCli({"--hard", "1", game()}), kExitOk);
        // "tune.bms" is taken by its very name: TUNE.$$$ stays; tune.bms is counted once, and
        // its disable is refused, since TUNE.$$$ holds that name in other letter case.
        EXPECT_EQ(LevelOf(out_, 5), (Counts{1, 0, 0}));
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 2) << err_;
        EXPECT_EQ(before_, after_);
      });
}

// M16: x.bms and X.BMS, everything hidden, then nothing: in every order one twin is hidden,
// the other is kept from taking a hidden name its restore could never leave, and the next run
// brings the hidden one back under its own name. The dry run foresees it all.
TEST_F(InjectedFaultTest, AChartHiddenBesideACaseTwinIsBroughtBackByTheNextRun) {
  std::map<std::string, std::string> start;
  InEveryOrder(
      [&] {
        tree_.Write("g/clear.dat", "");
        tree_.Write("g/x.bms", Chart("#PLAYLEVEL 5") + "lower");
        tree_.Write("g/X.BMS", Chart("#PLAYLEVEL 5") + "upper");
        start = tree_.Snapshot();
      },
      [&] {
        ASSERT_EQ(RunCli({"--dry-run", "--easy", "16", "--hard", "0", game()}), kExitOk);
        const std::string foreseen_out = out_, foreseen_err = err_;
        EXPECT_EQ(RunCli({"--easy", "16", "--hard", "0", game()}), kExitOk);
        EXPECT_EQ(out_, foreseen_out);
        EXPECT_EQ(LevelOf(out_, 5), (Counts{2, 0, 1}));
        // One refusal, the upper-case twin's, whichever reason the order gives.
        const std::string refusal =
            "lumwick-cli: cannot rename " + game() + "/X.BMS to " + game() + "/x.$$$: ";
        ASSERT_EQ(Lines(err_).size(), 1u) << err_;
        EXPECT_EQ(err_.rfind(refusal, 0), 0u) << err_;
        ASSERT_EQ(Lines(foreseen_err).size(), 1u) << foreseen_err;
        EXPECT_EQ(foreseen_err.substr(foreseen_err.find(" rename ")),
                  err_.substr(err_.find(" rename ")));
        EXPECT_EQ(tree_.Read("g/x.$$$"), Chart("#PLAYLEVEL 5") + "lower");
        EXPECT_EQ(tree_.Read("g/X.BMS"), Chart("#PLAYLEVEL 5") + "upper");
        EXPECT_TRUE(NothingLost(NameRules::kUtf8, before_, after_));
        // Nothing hidden: the hidden twin comes back, and the tree is as it was.
        EXPECT_EQ(RunCli({"--easy", "-1", "--hard", "17", game()}), kExitOk) << err_;
        EXPECT_EQ(LevelOf(out_, 5), (Counts{2, 0, 0}));
        EXPECT_EQ(err_, "");
        EXPECT_EQ(tree_.Snapshot(), start);
      });
}

// Hidden case twins that are to stay hidden both stay where they lie, in every order: neither
// is shown, nothing is renamed, and the dry run says the same.
TEST_F(InjectedFaultTest, HiddenCaseTwinsToStayHiddenStayWhereTheyLie) {
  std::map<std::string, std::string> start;
  int renames = 0;
  faults_.renamed = [&](const DirEntry&) { ++renames; };
  InEveryOrder(
      [&] {
        tree_.Write("g/clear.dat", "");
        tree_.Write("g/a.$$$", Chart("#PLAYLEVEL 4") + "lower");
        tree_.Write("g/A.$$$", Chart("#PLAYLEVEL 4") + "upper");
        start = tree_.Snapshot();
        renames = 0;
      },
      [&] {
        for (bool dry : {true, false}) {
          std::vector<std::string> args = {"--hard", "0", game()};
          if (dry) args.insert(args.begin(), "--dry-run");
          EXPECT_EQ(RunCli(args), kExitOk);
          EXPECT_EQ(LevelOf(out_, 4), (Counts{2, 0, 2})) << "dry " << dry;
          EXPECT_EQ(err_, "") << "dry " << dry;
          EXPECT_EQ(tree_.Snapshot(), start);
          EXPECT_EQ(renames, 0);
        }
      });
}

// A hidden chart whose name is not the lowercase hidden one, to stay hidden: one rename, from
// hidden to hidden, and no chart of the tree is shown at any moment of the run; the list tells
// the name it got. Where the rename is refused it stays as it is, and counts as hidden.
TEST_F(InjectedFaultTest, AHiddenChartToStayHiddenIsRenamedOnceFromHiddenToHidden) {
  std::vector<std::string> renamed_to, shown;
  faults_.renamed = [&](const DirEntry& entry) {
    renamed_to.push_back(entry.name);
    for (const auto& [path, content] : tree_.Snapshot()) {
      if (path.ends_with(".bms")) shown.push_back(path);
    }
  };
  InEveryOrder(
      [&] {
        tree_.Write("g/clear.dat", "");
        tree_.Write("g/Up.$$$", Chart("#PLAYLEVEL 12") + "up");
        tree_.Write("g/low.$$$", Chart("#PLAYLEVEL 12") + "low");
        renamed_to.clear();
        shown.clear();
      },
      [&] {
        EXPECT_EQ(RunCli({"--hard", "9", "--list", game()}), kExitOk) << err_;
        EXPECT_EQ(renamed_to, (std::vector<std::string>{"up.$$$"}));
        EXPECT_EQ(shown, std::vector<std::string>{});
        EXPECT_EQ(err_, "");
        const std::vector<std::string> lines = Lines(out_);
        ASSERT_FALSE(lines.empty());
        const std::set<std::string> records(lines.begin() + 1, lines.end());
        EXPECT_EQ(
            records,
            (std::set<std::string>{
                "chart\tUp.$$$\t12\tno\tdisabled\tdisabled\tuncleared-at-or-above-hard\t\tup.$$$"
                "\t\ttest\t\t\ttest",
                "chart\tlow.$$$\t12\tno\tdisabled\tdisabled\tuncleared-at-or-above-hard\t\t"
                "\t\ttest\t\t\ttest"}));
        EXPECT_EQ(tree_.Read("g/up.$$$"), Chart("#PLAYLEVEL 12") + "up");
        EXPECT_TRUE(NothingLost(NameRules::kUtf8, before_, after_));
        // Settled: the next run renames nothing.
        renamed_to.clear();
        EXPECT_EQ(RunCli({"--hard", "9", game()}), kExitOk);
        EXPECT_EQ(LevelOf(out_, 12), (Counts{2, 0, 2}));
        EXPECT_EQ(renamed_to, std::vector<std::string>{});
      });
  // Every rename refused, as on a medium mounted read-only: both are read and counted as the
  // hidden charts they are.
  faults_.refuse_rename = [](const DirEntry&, const std::string&) {
    return std::string("Read-only file system");
  };
  InEveryOrder(
      [&] {
        tree_.Write("g/clear.dat", "");
        tree_.Write("g/Up.$$$", Chart("#PLAYLEVEL 12"));
        tree_.Write("g/low.$$$", Chart("#PLAYLEVEL 12"));
      },
      [&] {
        EXPECT_EQ(RunCli({"--hard", "9", game()}), kExitOk);
        EXPECT_EQ(LevelOf(out_, 12), (Counts{2, 0, 2}));
        EXPECT_EQ(err_, "lumwick-cli: cannot rename " + game() + "/Up.$$$ to " + game() +
                            "/up.$$$: Read-only file system\n");
        EXPECT_EQ(before_, after_);
      });
}

// Killed between the link of the new name and the unlink of the old one (a rename where the
// file system has no rename that never replaces), a disable leaves the chart under both
// names. The next run finishes it and counts it; a different file holding the name still
// stops the disable.
TEST_F(InjectedFaultTest, ADisableKilledBetweenLinkAndUnlinkIsFinishedByTheNextRun) {
  const struct {
    std::string chart, second_name;  // the two names of the chart: ".bms", ".$$$"
    bool same_file;
  } cases[] = {
      {"song.bms", "song.$$$", true},
      {"Song.BMS", "song.$$$", true},
      {"song.bms", "song.$$$", false},
  };
  for (const auto& c : cases) {
    tree_.Write("g/clear.dat", "");
    tree_.Write("g/" + c.chart, Chart("#PLAYLEVEL 5"));
    if (c.same_file) {
      ASSERT_EQ(link(tree_.Path("g/" + c.chart).c_str(), tree_.Path("g/" + c.second_name).c_str()),
                0);
    } else {
      tree_.Write("g/" + c.second_name, Chart("#PLAYLEVEL 5") + "another");
    }
    const auto start = tree_.Snapshot();
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(RunCli({"--hard", "5", game()}), kExitOk);
      if (c.same_file) {
        EXPECT_EQ(LevelOf(out_, 5), (Counts{1, 0, 1})) << c.chart << " run " << run;
        EXPECT_EQ(err_, "") << c.chart;
        EXPECT_EQ(tree_.Snapshot(), (std::map<std::string, std::string>{
                                        {"g", "<dir>"},
                                        {"g/clear.dat", ""},
                                        {"g/" + c.second_name, Chart("#PLAYLEVEL 5")}}))
            << c.chart << " run " << run;
      } else {
        // The hidden one is not restored onto the other, nor the other disabled onto it.
        EXPECT_EQ(LevelOf(out_, 5), (Counts{1, 0, 0})) << c.chart;
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 2) << err_;
        EXPECT_EQ(tree_.Snapshot(), start) << c.chart;
      }
    }
    std::filesystem::remove_all(tree_.Path("g"));
  }
}

TEST_F(InjectedFaultTest, AChartThatVanishesBeforeItIsOpenedEndsTheRunWithCode2) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/gone.bms", Chart("#PLAYLEVEL 5"));
  tree_.Write("g/other.bms", Chart("#PLAYLEVEL 5"));
  faults_.before_open = [&](const DirEntry& entry) {
    if (entry.name == "gone.bms") unlink(tree_.Path("g/gone.bms").c_str());
  };
  Inventory start = TakeInventory(tree_.root());
  EXPECT_EQ(RunCli({"--hard", "1", game()}), kExitRunFailed);
  EXPECT_EQ(err_, "ファイルが見つかりません.\n" + tree_.Path("g/gone.bms") + "\n");
  // Everything but the file taken away by someone else is still there.
  for (auto it = start.begin(); it != start.end();) {
    it = it->second.name == "gone.bms" ? start.erase(it) : std::next(it);
  }
  EXPECT_TRUE(NothingLost(NameRules::kUtf8, start, after_));
}

// The report comes back once the walk is over, so that a front end that cannot place it (a
// clipboard held by another program) fails after every rename; and wanting it changes no
// rename.
TEST_F(InjectedFaultTest, TheReportComesAfterEveryRename) {
  TempTree twin;
  for (const TempTree* tree : {&tree_, &twin}) {
    tree->Write("g/clear.dat", "a\\Cleared.bms\r\n");
    tree->Write("g/a/Cleared.BMS", Chart("#PLAYLEVEL 1"));
    tree->Write("g/a/Hard.bms", Chart("#PLAYLEVEL 15"));
    tree->Write("g/b/Old.$$$", Chart("#PLAYLEVEL 8"));
  }
  RecordingFrontEnd reporting;
  Run(reporting, "3", "12");
  EXPECT_EQ(error_, std::nullopt);
  EXPECT_EQ(reporting.events, (Events{"disable", "enable", "report"}));
  EXPECT_NE(reporting.report.find("\r\n1\t1\t1\t1\r\n"), std::string::npos);
  EXPECT_TRUE(reporting.buttons_enabled);
  RecordingFrontEnd placing;
  placing.game_dir = twin.Path("g");
  placing.easy = "3";
  placing.hard = "12";
  placing.report_wanted = false;
  PerformDisableRun(platform_, placing);
  EXPECT_EQ(placing.events, (Events{"disable", "enable"}));
  Inventory placed = TakeInventory(twin.root());
  std::vector<std::string> names, twin_names;
  for (const auto& [inode, item] : after_) names.push_back(item.dir + "/" + item.name);
  for (const auto& [inode, item] : placed) twin_names.push_back(item.dir + "/" + item.name);
  std::sort(names.begin(), names.end());
  std::sort(twin_names.begin(), twin_names.end());
  EXPECT_EQ(names, twin_names);
  EXPECT_TRUE(tree_.Exists("g/a/cleared.$$$"));
  EXPECT_TRUE(tree_.Exists("g/a/hard.$$$"));
  EXPECT_TRUE(tree_.Exists("g/b/old.bms"));
  EXPECT_TRUE(NothingLost(NameRules::kUtf8, before_, after_));
}

}  // namespace
}  // namespace lumwick::faults
