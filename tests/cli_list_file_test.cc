// Where the decision list may go, how it takes its file's place, and what a list that cannot
// be written does to the run.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/system.h"
#include "support/fault_platform.h"
#ifdef __linux__
#include "support/mounted_image.h"
#endif
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::TempTree;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome RunCliIn(const std::vector<std::string>& args, const CliSystem& system = {}) {
  std::ostringstream out, err;
  int code = RunCli(testing::SystemPlatformIn(65001), args, out, err, system);
  return {code, out.str(), err.str()};
}

// A game tree whose every chart a run with --easy 5 disables.
void WriteGame(const TempTree& tree) {
  tree.Write("g/clear.dat", "a\\one.bms\r\na\\two.bms\r\na\\three.bms\r\n");
  tree.Write("g/a/one.bms", Chart("#PLAYLEVEL 1"));
  tree.Write("g/a/two.bms", Chart("#PLAYLEVEL 2"));
  tree.Write("g/a/three.bms", Chart("#PLAYLEVEL 3"));
}

TEST(CliListFileTest, AListFileInsideTheGameDirectoryIsRefusedBeforeAnythingIsRead) {
  TempTree tree;
  WriteGame(tree);
  tree.MakeDir("outside");
#ifndef _WIN32
  tree.Symlink(tree.Path("g/a"), "outside/into_game");
  tree.Symlink(tree.Path("g"), "game_link");
#endif
  const auto before = tree.Snapshot();
  const std::vector<std::string> kInside = {
      tree.Path("g/clear.dat"),
      tree.Path("g/a/one.bms"),
      tree.Path("g/new.tsv"),  // would be inside once made
      tree.Path("g/a/../list.tsv"),
      tree.Path("g"),
#ifndef _WIN32
      tree.Path("outside/into_game/list.tsv"),  // a link into the game directory
#endif
  };
  for (const std::string& list_file : kInside) {
    for (bool dry_run : {true, false}) {
      std::vector<std::string> args = {"--easy", "5", "--list-file", list_file, tree.Path("g")};
      if (dry_run) args.insert(args.begin(), "--dry-run");
      Outcome outcome = RunCliIn(args);
      EXPECT_EQ(outcome.code, kExitUsage) << list_file;
      EXPECT_NE(outcome.err.find("inside the game directory"), std::string::npos) << outcome.err;
      EXPECT_EQ(tree.Snapshot(), before) << list_file;
    }
  }
#ifndef _WIN32
  // The game directory named through a link holds the same files.
  Outcome linked = RunCliIn({"--list-file", tree.Path("g/x.tsv"), tree.Path("game_link")});
  EXPECT_EQ(linked.code, kExitUsage);
  EXPECT_EQ(tree.Snapshot(), before);
#endif
  // Beside the game directory, with a name that begins like it, is outside.
  Outcome beside = RunCliIn({"--dry-run", "--list-file", tree.Path("g2.tsv"), tree.Path("g")});
  EXPECT_EQ(beside.code, 0) << beside.err;
  EXPECT_TRUE(tree.Exists("g2.tsv"));
}

#ifndef _WIN32
// However the two paths are written (the game directory in other letter case, which the
// platform resolves as Windows would; a link to the game directory or to its clear.dat; "..";
// folders that do not exist yet), a list file that reaches the game directory is refused,
// and one outside it is written.
TEST(CliListFileTest, AListFileThatReachesTheGameDirectoryAnotherWayIsRefused) {
  TempTree tree;
  WriteGame(tree);
  tree.MakeDir("out");
  tree.Symlink(tree.Path("g"), "out/game_link");
  tree.Symlink(tree.Path("g/clear.dat"), "out/clear_link.tsv");
  tree.Symlink(tree.Path("g/a"), "out/a_link");
  const auto before = tree.Snapshot();
  const struct {
    const char* list_file;
    const char* game_dir;
  } kInside[] = {
      {"g/clear.dat", "G"},  // the game directory typed in other letter case
      {"g/a/one.bms", "G"},
      {"g/a/../clear.dat", "G"},
      {"g/new/sub/list.tsv", "G"},  // in folders to be made
      {"out/game_link/clear.dat", "g"},
      {"out/game_link/clear.dat", "G"},
      {"out/a_link/../clear.dat", "G"},  // ".." from where the link leads
      {"out/clear_link.tsv", "g"},       // a link to clear.dat
      {"out/clear_link.tsv", "G"},
      {"out/game_link", "G"},  // the game directory itself
  };
  for (const auto& c : kInside) {
    for (bool dry_run : {true, false}) {
      SCOPED_TRACE(std::string(c.list_file) + " in " + c.game_dir + (dry_run ? " (dry)" : ""));
      std::vector<std::string> args = {"--easy", "5", "--list-file", tree.Path(c.list_file),
                                       tree.Path(c.game_dir)};
      if (dry_run) args.insert(args.begin(), "--dry-run");
      Outcome outcome = RunCliIn(args);
      EXPECT_EQ(outcome.code, kExitUsage) << outcome.err;
      EXPECT_NE(outcome.err.find("the list file " + tree.Path(c.list_file) +
                                 " lies inside the game directory"),
                std::string::npos)
          << outcome.err;
      EXPECT_EQ(tree.Snapshot(), before);
    }
  }
  // Outside, beside the links into the game directory, the list is written.
  Outcome outside =
      RunCliIn({"--dry-run", "--list-file", tree.Path("out/list.tsv"), tree.Path("G")});
  EXPECT_EQ(outside.code, 0) << outside.err;
  EXPECT_EQ(tree.Read("out/list.tsv").rfind("kind\tpath\t", 0), 0u);
}
#endif

// Where the system cannot tell which directory the game directory is, no list file is
// written anywhere: it might lie inside.
TEST(CliListFileTest, AListFileIsRefusedWhereTheGameDirectoryCannotBeToldApart) {
  TempTree tree;
  WriteGame(tree);
  testing::FaultPlatform platform(testing::SystemPlatformIn(65001), {});
  platform.faults().refuse_listing = [](const std::string&) { return true; };
  std::ostringstream out, err;
  const int code = RunCli(
      platform, {"--dry-run", "--list-file", tree.Path("list.tsv"), tree.Path("g")}, out, err);
  EXPECT_EQ(code, kExitUsage);
  EXPECT_NE(err.str().find("cannot tell whether the list file " + tree.Path("list.tsv") +
                           " lies outside the game directory"),
            std::string::npos)
      << err.str();
  EXPECT_FALSE(tree.Exists("list.tsv"));
}

#ifdef __linux__
// A FAT drive (one shared with Windows) mounted with FUSE finds names in any letter case
// itself: a list file whose path writes the game directory otherwise still reaches its
// files, and is refused. Skipped where no image can be made and mounted.
TEST(CliListFileTest, OnAFatDriveAListFileReachingTheGameDirectoryInOtherLetterCaseIsRefused) {
  TempTree tree;
  tree.MakeDir("mnt");
  testing::MountedImage image(testing::DriveKind::kFat32, tree.Path("mnt"));
  if (!image.mounted()) GTEST_SKIP() << image.why_not();
  tree.Write("mnt/BM98/clear.dat", "a\\one.bms\r\n");
  tree.Write("mnt/BM98/a/one.bms", Chart("#PLAYLEVEL 1"));
  const auto before = tree.Snapshot();
  const struct {
    const char* list_file;
    const char* game_dir;
  } kInside[] = {
      {"mnt/bm98/clear.dat", "mnt/BM98"},
      {"mnt/BM98/CLEAR.DAT", "mnt/bm98"},
      {"mnt/bm98/A/One.Bms", "mnt/BM98"},
  };
  for (const auto& c : kInside) {
    SCOPED_TRACE(std::string(c.list_file) + " in " + c.game_dir);
    Outcome outcome =
        RunCliIn({"--dry-run", "--list-file", tree.Path(c.list_file), tree.Path(c.game_dir)});
    EXPECT_EQ(outcome.code, kExitUsage) << outcome.err;
    EXPECT_EQ(tree.Snapshot(), before);
  }
  Outcome outside =
      RunCliIn({"--dry-run", "--list-file", tree.Path("mnt/list.tsv"), tree.Path("mnt/bm98")});
  EXPECT_EQ(outside.code, 0) << outside.err;
  EXPECT_EQ(tree.Read("mnt/list.tsv").rfind("kind\tpath\t", 0), 0u);
}
#endif

TEST(CliListFileTest, TheListTakesItsFilesPlaceOnlyWhenComplete) {
  TempTree tree;
  WriteGame(tree);
  tree.Write("out/list.tsv", "an earlier list\n");
  // While the run goes on, the earlier list is still there whole, and the new one is beside.
  std::string seen_during_run;
  std::vector<std::string> beside_during_run;
  CliSystem system;
  system.open_output = [&](const std::string& path) {
    OpenedOutputFile opened = OpenOutputFile(path);
    seen_during_run = tree.Read("out/list.tsv");
    for (const auto& [name, content] : tree.Snapshot()) {
      if (name.rfind("out/", 0) == 0) beside_during_run.push_back(name);
    }
    return opened;
  };
  Outcome outcome = RunCliIn(
      {"--easy", "5", "--dry-run", "--list-file", tree.Path("out/list.tsv"), tree.Path("g")},
      system);
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_EQ(seen_during_run, "an earlier list\n");
  EXPECT_EQ(beside_during_run.size(), 2u);
  std::string list = tree.Read("out/list.tsv");
  EXPECT_EQ(list.rfind("kind\tpath\t", 0), 0u) << list;
  EXPECT_NE(list.find("a/three.bms"), std::string::npos);
  // Nothing is left beside it.
  std::vector<std::string> after;
  for (const auto& [name, content] : tree.Snapshot()) {
    if (name.rfind("out/", 0) == 0) after.push_back(name);
  }
  EXPECT_EQ(after, std::vector<std::string>{"out/list.tsv"});
}

TEST(CliListFileTest, AListNeverCommittedLeavesTheEarlierFileAndNothingBeside) {
  TempTree tree;
  tree.Write("out/list.tsv", "an earlier list\n");
  {
    OpenedOutputFile opened = OpenOutputFile(tree.Path("out/list.tsv"));
    ASSERT_NE(opened.file, nullptr) << opened.error;
    opened.file->stream() << "half a list";
  }
  EXPECT_EQ(tree.Snapshot(), (std::map<std::string, std::string>{
                                 {"out", "<dir>"}, {"out/list.tsv", "an earlier list\n"}}));
}

#ifdef __linux__
TEST(CliListFileTest, AListThatCannotBeWrittenStopsTheRenames) {
  TempTree tree;
  WriteGame(tree);
  // A device that takes no byte, as a full disk does.
  Outcome outcome = RunCliIn({"--easy", "5", "--list-file", "/dev/full", tree.Path("g")});
  EXPECT_EQ(outcome.code, kExitRunFailed);
  EXPECT_NE(outcome.err.find("cannot write the list to /dev/full"), std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("the renames made until then stay"), std::string::npos);
  int disabled = 0;
  for (const auto& [name, content] : tree.Snapshot()) disabled += name.ends_with(".$$$");
  EXPECT_EQ(disabled, 1) << "the run goes on after the first line the list could not take";

  // A pipe or a terminal is written where it stands, not replaced.
  TempTree other;
  WriteGame(other);
  Outcome to_null = RunCliIn({"--list-file", "/dev/null", other.Path("g")});
  EXPECT_EQ(to_null.code, 0) << to_null.err;
}
#endif

}  // namespace
}  // namespace lumwick
