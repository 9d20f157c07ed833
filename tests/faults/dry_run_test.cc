// A dry run decides exactly as a real run on a copy of the same tree, and leaves its own tree
// as it was, entry by entry and inode by inode: no rename, no write, no new file.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "faults/inventory.h"
#include "support/fault_platform.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick::faults {
namespace {

using lumwick::testing::Chart;
using lumwick::testing::FaultPlatform;
using lumwick::testing::ListingOrder;
using lumwick::testing::TempTree;

struct Outcome {
  int code;
  std::string out, err;
};

Outcome RunCliOn(Platform& platform, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = lumwick::RunCli(platform, args, out, err);
  return {code, out.str(), err.str()};
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Case twins, a restore that a twin must not stop, a chart disabled again, names that are no
// UTF-8, names taken by directories, and a link into the tree.
void WriteTree(const TempTree& tree, const std::string& g) {
  tree.Write(g + "/clear.dat", "pack\\a.bms\r\npack\\t.bms\r\nmoved.bms\r\n");
  tree.Write(g + "/pack/a.bms", Chart("#PLAYLEVEL 3") + "lower");
  tree.Write(g + "/pack/A.BMS", Chart("#PLAYLEVEL 3") + "upper");
  tree.Write(g + "/pack/t.$$$", Chart("#PLAYLEVEL 14") + "hidden");
  tree.Write(g + "/pack/T.BMS", Chart("#PLAYLEVEL 14") + "twin");
  tree.Write(g + "/pack/stays.$$$", Chart("#PLAYLEVEL 15"));
  tree.Write(g + "/pack/\x83\x41\x83\x43.BMS", Chart("#PLAYLEVEL 13"));
  tree.Write(g + "/pack/\x95\x5c.$$$", Chart("#PLAYLEVEL 1"));
  tree.Write(g + "/blocked/x.$$$", Chart("#PLAYLEVEL 2"));
  tree.MakeDir(g + "/blocked/x.bms");
  tree.Write(g + "/blocked/y.bms", Chart("#PLAYLEVEL 15"));
  tree.MakeDir(g + "/blocked/Y.$$$");
  tree.Symlink("../pack", g + "/blocked/again");
}

class DryRunTest : public ::testing::Test {
 protected:
  std::vector<std::string> Args(const std::string& copy, bool dry) {
    std::vector<std::string> args = {
        "--easy",        "5",           "--hard",      "12",
        "--unmatched",   "--list=json", "--list-file", tree_.Path(copy + ".list"),
        tree_.Path(copy)};
    if (dry) args.insert(args.begin(), "--dry-run");
    return args;
  }

  // Calls `check` once in each listing order, with the system's platform listing in that order
  // and no trees yet.
  template <typename CheckFn>
  void InEveryOrder(CheckFn&& check) {
    for (const ListingOrder& order : lumwick::testing::TestOrders()) {
      SCOPED_TRACE("listed " + order.Name());
      testing::Faults faults;
      faults.order = order;
      FaultPlatform ordered(platform_, faults);
      check(ordered);
      for (const char* copy : {"dry", "real", "dry.list", "real.list"}) {
        std::filesystem::remove_all(tree_.Path(copy));
      }
    }
  }

  TempTree tree_;
  Platform& platform_ = lumwick::testing::SystemPlatformIn(65001);
};

TEST_F(DryRunTest, DecidesAsTheRealRunAndChangesNothing) {
  InEveryOrder([&](Platform& platform) {
    WriteTree(tree_, "dry");
    WriteTree(tree_, "real");
    const Inventory before = TakeInventory(tree_.Path("dry"));
    const Inventory real_before = TakeInventory(tree_.Path("real"));
    Outcome dry = RunCliOn(platform, Args("dry", true));
    Outcome real = RunCliOn(platform, Args("real", false));
    ASSERT_EQ(dry.code, 0) << dry.err;
    ASSERT_EQ(real.code, 0) << real.err;
    EXPECT_TRUE(SameEntries(before, TakeInventory(tree_.Path("dry"))));
    const Inventory after = TakeInventory(tree_.Path("real"));
    EXPECT_TRUE(NothingLost(NameRules::kUtf8, real_before, after));
    EXPECT_FALSE(SameEntries(real_before, after));  // the real run did rename
    EXPECT_EQ(dry.out, real.out);
    EXPECT_EQ(SortedLines(tree_.Read("dry.list")), SortedLines(tree_.Read("real.list")));
    // The refused renames are told, as a run would meet them.
    EXPECT_EQ(std::count(dry.err.begin(), dry.err.end(), '\n'),
              std::count(real.err.begin(), real.err.end(), '\n'));
    EXPECT_NE(dry.err.find("a run would not rename " + tree_.Path("dry/blocked/x.$$$")),
              std::string::npos)
        << dry.err;
    EXPECT_NE(tree_.Read("dry.list").find("{\"kind\":\"unmatched\",\"line\":\"moved.bms\"}\n"),
              std::string::npos);
    // A twin in other letters does not stop a restore; a chart hidden again keeps its name.
    EXPECT_TRUE(tree_.Exists("real/pack/t.bms"));
    EXPECT_TRUE(tree_.Exists("real/pack/stays.$$$"));
    // Of two twins, the one whose restore would meet the other is not hidden, whichever comes
    // first.
    EXPECT_EQ(tree_.Read("real/pack/a.$$$"), Chart("#PLAYLEVEL 3") + "lower");
    EXPECT_EQ(tree_.Read("real/pack/A.BMS"), Chart("#PLAYLEVEL 3") + "upper");
    EXPECT_EQ(tree_.Read("real/pack/T.BMS"), Chart("#PLAYLEVEL 14") + "twin");
    // Each warning names the two names it is about.
    std::istringstream lines(dry.err);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t to = line.find(" to ");
      const std::size_t reason = line.find(": ", to);
      ASSERT_NE(reason, std::string::npos) << line;
      EXPECT_NE(line.substr(line.find(tree_.root()), to - line.find(tree_.root())),
                line.substr(to + 4, reason - to - 4))
          << line;
    }
  });
}

// Charts left under two names by a rename killed between its link and its unlink: the dry run
// foresees that the real run finishes those renames, and refuses where another file holds
// the name.
TEST_F(DryRunTest, ForeseesTheRenamesARunFinishesForFilesOfTwoNames) {
  InEveryOrder([&](Platform& platform) {
    for (const std::string g : {"dry", "real"}) {
      tree_.Write(g + "/clear.dat", "");
      tree_.Write(g + "/a/song.bms", Chart("#PLAYLEVEL 14") + "a");
      tree_.Write(g + "/b/Song.BMS", Chart("#PLAYLEVEL 14") + "b");
      tree_.Write(g + "/c/tune.$$$", Chart("#PLAYLEVEL 14") + "c");
      tree_.Write(g + "/d/song.bms", Chart("#PLAYLEVEL 14") + "d");
      tree_.Write(g + "/d/song.$$$", Chart("#PLAYLEVEL 14") + "another");
      for (const auto& [from, to] : {std::pair{"/a/song.bms", "/a/song.$$$"},
                                     {"/b/Song.BMS", "/b/song.$$$"},
                                     {"/c/tune.$$$", "/c/TUNE.BMS"}}) {
        ASSERT_EQ(link(tree_.Path(g + from).c_str(), tree_.Path(g + to).c_str()), 0);
      }
    }
    const Inventory before = TakeInventory(tree_.Path("dry"));
    Outcome dry = RunCliOn(platform, Args("dry", true));
    Outcome real = RunCliOn(platform, Args("real", false));
    ASSERT_EQ(dry.code, 0) << dry.err;
    ASSERT_EQ(real.code, 0) << real.err;
    EXPECT_TRUE(SameEntries(before, TakeInventory(tree_.Path("dry"))));
    EXPECT_EQ(dry.out, real.out);
    EXPECT_EQ(SortedLines(tree_.Read("dry.list")), SortedLines(tree_.Read("real.list")));
    EXPECT_EQ(std::count(dry.err.begin(), dry.err.end(), '\n'), 2) << dry.err;
    EXPECT_EQ(std::count(real.err.begin(), real.err.end(), '\n'), 2) << real.err;
    // The three of two names are disabled under one name, and counted once each.
    for (const char* name : {"real/a/song.$$$", "real/b/song.$$$", "real/c/tune.$$$"}) {
      EXPECT_TRUE(tree_.Exists(name)) << name;
    }
    EXPECT_NE(real.out.find("\r\n14\t4\t0\t3\r\n"), std::string::npos) << real.out;
  });
}

// A file left under both names by a cut-off rename and not to be hidden is counted once,
// whichever of its names the listing gives first.
TEST_F(DryRunTest, AFileOfTwoNamesThatStaysIsCountedOnce) {
  InEveryOrder([&](Platform& platform) {
    for (const std::string g : {"dry", "real"}) {
      tree_.Write(g + "/clear.dat", "");
      for (int i = 0; i < 12; ++i) {
        const std::string name = g + "/p" + std::to_string(i) + "/song" + std::to_string(i);
        tree_.Write(name + ".BMS", Chart("#PLAYLEVEL 5"));
        ASSERT_EQ(link(tree_.Path(name + ".BMS").c_str(), tree_.Path(name + ".$$$").c_str()), 0);
      }
    }
    Outcome dry = RunCliOn(platform, Args("dry", true));
    Outcome real = RunCliOn(platform, Args("real", false));
    ASSERT_EQ(real.code, 0) << real.err;
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.out, real.out);
    EXPECT_EQ(SortedLines(tree_.Read("dry.list")), SortedLines(tree_.Read("real.list")));
    EXPECT_NE(real.out.find("\r\n5\t12\t0\t0\r\n"), std::string::npos) << real.out;
    // Each file is left with its chart name alone.
    for (int i = 0; i < 12; ++i) {
      const std::string name = "real/p" + std::to_string(i) + "/song" + std::to_string(i);
      EXPECT_TRUE(tree_.Exists(name + ".BMS")) << name;
      EXPECT_FALSE(tree_.Exists(name + ".$$$")) << name;
    }
  });
}

// Names the code page cannot hold (accented letters in code page 932) are renamed from their
// real names, so two of them never clash although their code page forms are alike ("?.bms").
TEST_F(DryRunTest, NamesTheCodePageCannotHoldClashOnlyAsTheirRealNamesDo) {
  Platform& japanese = lumwick::testing::SystemPlatformIn(932);
  for (const std::string g : {"dry", "real"}) {
    tree_.Write(g + "/clear.dat", "");
    for (const char* name : {"é.bms", "ü.bms", "mix/ä.bms", "mix/ö.BMS", "mix/a.bms", "mix/Ü.bms",
                             "mix/ü.$$$", "mix/表.bms"}) {
      tree_.Write(g + "/" + name, Chart("#PLAYLEVEL 7"));
    }
  }
  Outcome dry = RunCliOn(japanese, {"--dry-run", "--easy", "7", "--hard", "7", tree_.Path("dry")});
  Outcome real = RunCliOn(japanese, {"--easy", "7", "--hard", "7", tree_.Path("real")});
  ASSERT_EQ(real.code, 0) << real.err;
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out, real.out);
  EXPECT_EQ(std::count(dry.err.begin(), dry.err.end(), '\n'),
            std::count(real.err.begin(), real.err.end(), '\n'))
      << "dry:\n"
      << dry.err << "real:\n"
      << real.err;
}

// A chart that cannot be read ends a dry run with the same error and exit code as a real one.
TEST_F(DryRunTest, EndsAtAnUnreadableChartAsARealRunDoes) {
  testing::Faults unreadable;
  unreadable.open_error = [](const DirEntry& entry) { return entry.name == "T.BMS" ? 32 : 0; };
  testing::FaultPlatform injecting(platform_, unreadable);
  WriteTree(tree_, "dry");
  WriteTree(tree_, "real");
  const Inventory before = TakeInventory(tree_.Path("dry"));
  Outcome dry = RunCliOn(injecting, Args("dry", true));
  Outcome real = RunCliOn(injecting, Args("real", false));
  EXPECT_EQ(dry.code, kExitRunFailed);
  EXPECT_EQ(real.code, kExitRunFailed);
  EXPECT_EQ(dry.out, "");
  const std::string message = "I/O エラー (32)\n";
  EXPECT_NE(dry.err.find(message + tree_.Path("dry/pack/T.BMS") + "\n"), std::string::npos)
      << dry.err;
  EXPECT_NE(real.err.find(message + tree_.Path("real/pack/T.BMS") + "\n"), std::string::npos);
  EXPECT_EQ(SortedLines(tree_.Read("dry.list")), SortedLines(tree_.Read("real.list")));
  EXPECT_TRUE(SameEntries(before, TakeInventory(tree_.Path("dry"))));
}

// On a medium mounted read-only the dry run goes through and reports what a writable copy
// would get.
TEST_F(DryRunTest, WorksOnAReadOnlyMount) {
  WriteTree(tree_, "dry");
  const std::string game = tree_.Path("dry");
  const Inventory before = TakeInventory(game);
  Outcome writable = RunCliOn(platform_, {"--dry-run", "--easy", "5", "--hard", "12", game});
  ASSERT_EQ(writable.code, 0);
  pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(game.c_str(), game.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, game.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      _exit(77);
    }
    Outcome ro = RunCliOn(platform_, {"--dry-run", "--easy", "5", "--hard", "12", game});
    std::ofstream(tree_.Path("out")) << ro.out;
    std::ofstream(tree_.Path("err")) << ro.err;
    _exit(ro.code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no permission to mount here";
  EXPECT_EQ(WEXITSTATUS(status), kExitOk);
  EXPECT_EQ(tree_.Read("out"), writable.out);
  EXPECT_EQ(tree_.Read("err"), writable.err);
  EXPECT_TRUE(SameEntries(before, TakeInventory(game)));
}

}  // namespace
}  // namespace lumwick::faults
