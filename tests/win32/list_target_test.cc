// Where the command line's list file and the windows' export may go on Windows: never into
// the game directory, however the path reaches it (letter case, "..", the long path form, a
// link or a junction to the folder, a link to clear.dat). Run under Wine in the test command.

#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/listing_texts.h"
#include "app/run_listing.h"
#include "cli/cli.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"
#include "win32/links.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::LinkMade;
using testing::TempTree;

class Win32ListTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("g/clear.dat", "a\\one.bms\r\n");
    tree_.Write("g/a/one.bms", Chart("#PLAYLEVEL 1"));
    tree_.MakeDir("out");
    links_ = MakeLink(tree_, "../g", "out/game_link", true) != LinkMade::kNot;
    file_link_ = MakeLink(tree_, "../g/clear.dat", "out/clear_link.tsv") != LinkMade::kNot;
    junction_ = testing::MakeJunction(tree_, tree_.Path("g"), "out/game_junction");
  }

  // Every form of a path into the game directory this system can make here.
  std::vector<std::string> InsideForms() const {
    const std::string g = tree_.Path("g");
    std::vector<std::string> forms = {
        g + "\\clear.dat",
        tree_.Path("G") + "\\CLEAR.DAT",
        g + "\\a\\one.bms",
        g + "\\a\\..\\clear.dat",
        g + "\\new\\sub\\list.tsv",  // in folders to be made
        "\\\\?\\" + g + "\\clear.dat",
        "\\\\?\\" + g + "\\new.tsv",
        "\\\\.\\" + g + "\\clear.dat",
        g,
    };
    if (links_) {
      forms.push_back(tree_.Path("out/game_link") + "\\clear.dat");
      forms.push_back("\\\\?\\" + tree_.Path("out/game_link") + "\\clear.dat");
      forms.push_back(tree_.Path("out/game_link") + "\\a\\..\\new.tsv");
    }
    if (file_link_) forms.push_back(tree_.Path("out/clear_link.tsv"));
    if (junction_) forms.push_back(tree_.Path("out/game_junction") + "\\clear.dat");
    return forms;
  }

  TempTree tree_;
  Platform& platform_ = testing::SystemPlatformIn(65001);
  bool links_ = false;
  bool file_link_ = false;
  bool junction_ = false;
};

TEST_F(Win32ListTargetTest, TheCommandLineRefusesAListFileThatReachesTheGameDirectory) {
  if (!links_) std::cout << "no folder links here: those forms are left out\n";
  if (!file_link_) std::cout << "no file links here: that form is left out\n";
  if (!junction_) std::cout << "no junctions here: that form is left out\n";
  const auto before = tree_.Snapshot();
  for (const std::string& list_file : InsideForms()) {
    for (const std::string& game : {tree_.Path("g"), tree_.Path("G") + "\\"}) {
      SCOPED_TRACE(list_file + " in " + game);
      std::ostringstream out, err;
      const int code = RunCli(platform_, {"--dry-run", "--list-file", list_file, game}, out, err);
      EXPECT_EQ(code, kExitUsage) << err.str();
      EXPECT_NE(err.str().find("the list file " + list_file + " lies inside the game directory"),
                std::string::npos)
          << err.str();
      EXPECT_EQ(tree_.Snapshot(), before);
    }
  }
  // Outside, beside the links into it, the list is written.
  std::ostringstream out, err;
  EXPECT_EQ(
      RunCli(platform_, {"--dry-run", "--list-file", tree_.Path("out/list.tsv"), tree_.Path("g")},
             out, err),
      0)
      << err.str();
  EXPECT_EQ(tree_.Read("out/list.tsv").rfind("kind\tpath\t", 0), 0u);
}

TEST_F(Win32ListTargetTest, TheWindowsExportRefusesATargetThatReachesTheGameDirectory) {
  ListingJob job(platform_, {platform_.FromUtf8(tree_.Path("G")), "0", "17"}, true);
  job.Perform();
  ASSERT_EQ(job.result().kind, RunResult::Kind::kDone) << job.result().message;
  ListingView view(job.listing());
  const auto before = tree_.Snapshot();
  for (const std::string& target : InsideForms()) {
    SCOPED_TRACE(target);
    EXPECT_EQ(view.ExportToFile(ListFormat::kTsv, target),
              target + listing_texts::kInsideTheGameDirectory);
    EXPECT_EQ(tree_.Snapshot(), before);
  }
  EXPECT_EQ(view.ExportToFile(ListFormat::kTsv, tree_.Path("out/list.tsv")), "");
  EXPECT_TRUE(tree_.Exists("out/list.tsv"));
}

}  // namespace
}  // namespace lumwick
