// The rule that keeps a list out of the game directory, from the facts the system reports.

#include "listing/list_target.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/listing_texts.h"
#include "app/run_listing.h"
#include "support/system_platform.h"

namespace lumwick {
namespace {

// The identities differ in their second number, so no two of them are the same directory, whatever
// names a chain gives them.
constexpr DirectoryIdentity kRoot{1, 2};
constexpr DirectoryIdentity kGames{1, 3};
constexpr DirectoryIdentity kGame{1, 4};
constexpr DirectoryIdentity kOther{1, 5};
constexpr DirectoryIdentity kAnotherSpelling{1, 6};  // the game directory, named otherwise

// The game directory "/games/BM98", as the system reports it.
GameDirectoryFacts Game() { return {true, kGame, {"BM98", "games", ""}, ""}; }

// Names the vector type, so that a chain can be written in place among the table's nested braces.
std::vector<HoldingDirectory> Chain(std::vector<HoldingDirectory> chain) { return chain; }

TEST(ListTargetTest, ATargetIsRefusedWhereTheGameDirectoryIsOnARealParentChain) {
  // A chain runs from the directory that holds the target up to the root, whose name is empty.
  // Here only the game directory's parent is on it.
  const std::vector<HoldingDirectory> beside = {{kGames, "games"}, {kRoot, ""}};
  const std::vector<HoldingDirectory> below_game = {
      {kOther, "sub"}, {kGame, "BM98"}, {kGames, "games"}, {kRoot, ""}};
  const struct {
    const char* what;
    GameDirectoryFacts game;
    // The chains of real parents, and whether every parent could be told. A match on one chain is
    // enough: below_game is inside even with false, while beside with false becomes kCannotTell.
    OutputHolders target;
    // Names can match where identities do not: bm98, GAMES and the root equal BM98, games and the
    // root level by level, though {1, 6} is not {1, 4}. With x between bm98 and games the levels
    // no longer line up, and the target is allowed.
    ListTargetVerdict verdict;
  } cases[] = {
      {"beside it", Game(), {{beside}, true}, ListTargetVerdict::kAllowed},
      {"below it", Game(), {{below_game}, true}, ListTargetVerdict::kInsideTheGameDirectory},
      {"where a link leads",
       Game(),
       {{beside, below_game}, true},
       ListTargetVerdict::kInsideTheGameDirectory},
      {"its real path in other letter case, another identity",
       Game(),
       {{Chain({{kAnotherSpelling, "bm98"}, {kGames, "GAMES"}, {kRoot, ""}})}, true},
       ListTargetVerdict::kInsideTheGameDirectory},
      {"a name of the same letters at another depth",
       Game(),
       {{Chain({{kOther, "bm98"}, {kOther, "x"}, {kGames, "games"}, {kRoot, ""}})}, true},
       ListTargetVerdict::kAllowed},
      {"another name in the same parent",
       Game(),
       {{Chain({{kOther, "bm99"}, {kGames, "games"}, {kRoot, ""}})}, true},
       ListTargetVerdict::kAllowed},
      {"a parent that could not be told",
       Game(),
       {{beside}, false},
       ListTargetVerdict::kCannotTell},
      {"inside, a parent above not told",
       Game(),
       {{below_game}, false},
       ListTargetVerdict::kInsideTheGameDirectory},
      {"a game directory that cannot be told apart",
       {true, std::nullopt, {}, ""},
       {{beside}, true},
       ListTargetVerdict::kCannotTell},
      {"no game directory",
       {false, std::nullopt, {}, ""},
       {{below_game}, true},
       ListTargetVerdict::kAllowed},
      {"nothing on the way exists", Game(), {{}, true}, ListTargetVerdict::kAllowed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeListTarget(c.game, c.target), c.verdict) << c.what;
  }
}

TEST(ListTargetTest, AListWhoseGameDirectoryCannotBeToldApartExportsNowhere) {
  Platform& platform = testing::SystemPlatformIn(65001);
  auto listing = std::make_shared<RunListing>(platform);
  // The directory exists but has neither identity nor names to compare, so no target can be ruled
  // outside it. With false in first place, the table above expects kAllowed.
  listing->set_game_directory({true, std::nullopt, {}, ""});
  ListingView view(listing);
  const std::string path = "list.tsv";
  EXPECT_EQ(view.RefusalOf(path), path + listing_texts::kCannotTellWhereItLies);
  // The export answers with the same refusal, which starts with the path as given, not made
  // absolute.
  EXPECT_EQ(view.ExportToFile(ListFormat::kTsv, path),
            path + listing_texts::kCannotTellWhereItLies);
}

}  // namespace
}  // namespace lumwick
