/*
 * Checks how JudgeName rules on a wanted name when entries of a directory may already hold it.
 * Each table row fills one NameHolders by hand, and the same holders are judged twice, so the two
 * verdicts can differ only through the NameClash argument.
 */
#include "run/rename_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumwick {
namespace {

using Kind = NameVerdict::Kind;

// The holders of "song.$$$" (or "song.bms": only the letter case of the names matters) as a
// directory reports them, and what a restore (the very name) and a disable (any letter case)
// make of them.
TEST(JudgeNameTest, ARestoreHeedsTheVeryNameADisableAnyLetterCaseAndOwnSecondNamesFinish) {
  const struct {
    const char* what;
    // In each row, names in exact or same_file also stand in letter_case_aside, since equal names
    // stay equal when case is ignored.
    std::vector<std::string> exact, letter_case_aside, same_file;
    // An own "song" beside a twin "SONG" finishes a restore but blocks a disable. A lone own
    // "SONG" finishes both, though exact is empty.
    Kind restore, disable;
    // The spelling the directory holds, which may differ from the target: "SONG" for "song".
    std::string second_name;  // of both, where they finish
  } cases[] = {
      {"no holder", {}, {}, {}, Kind::kFree, Kind::kFree, ""},
      {"the very name, another file", {"song"}, {"song"}, {}, Kind::kTaken, Kind::kTaken, ""},
      {"a twin in other letter case", {}, {"SONG"}, {}, Kind::kFree, Kind::kTaken, ""},
      {"the very name, the entry's own file",
       {"song"},
       {"song"},
       {"song"},
       Kind::kOwnSecondName,
       Kind::kOwnSecondName,
       "song"},
      {"other letter case, the entry's own file",
       {},
       {"SONG"},
       {"SONG"},
       Kind::kOwnSecondName,
       Kind::kOwnSecondName,
       "SONG"},
      {"the very name its own, beside a twin",
       {"song"},
       {"song", "SONG"},
       {"song"},
       Kind::kOwnSecondName,
       Kind::kTaken,
       "song"},
      {"other letter case its own, beside a twin",
       {},
       {"SONG", "Song"},
       {"SONG"},
       Kind::kFree,
       Kind::kTaken,
       ""},
      {"the very name another file's, other letter case its own",
       {"song"},
       {"song", "SONG"},
       {"SONG"},
       Kind::kTaken,
       Kind::kTaken,
       ""},
  };
  for (const auto& c : cases) {
    NameHolders holders;
    holders.target = "song";
    holders.exact = c.exact;
    holders.letter_case_aside = c.letter_case_aside;
    holders.same_file = c.same_file;
    const NameVerdict restore = JudgeName(holders, NameClash::kExactName);
    const NameVerdict disable = JudgeName(holders, NameClash::kAnyLetterCase);
    EXPECT_EQ(restore.kind, c.restore) << c.what;
    EXPECT_EQ(disable.kind, c.disable) << c.what;
    for (const NameVerdict& verdict : {restore, disable}) {
      // Other kinds leave second_name unchecked, so the row with kOwnSecondName and kTaken
      // compares it for the restore alone.
      if (verdict.kind == Kind::kOwnSecondName) {
        EXPECT_EQ(verdict.second_name, c.second_name) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace lumwick
