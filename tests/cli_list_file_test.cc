// Where the decision list may go, how it takes its file's place, and what a list that cannot
// be written does to the run.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/system.h"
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
