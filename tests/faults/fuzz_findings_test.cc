// What the fuzz targets found, kept as tests.

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/posix_platform.h"
#include "run/clear_list.h"

namespace lumwick::faults {
namespace {

// A game directory ending in a lead byte: its "\" is the second byte of a character (in code
// page 932, 87 5C is the Roman numeral nine). A path that reaches it in other letters has no
// "\" byte there, and must still be looked up below it.
TEST(FuzzFindingsTest, AGameDirectoryWhoseSeparatorIsASecondByteMatchesInAnyCase) {
  posix::PosixPlatform cp932(932, "ja_JP");
  const std::string game_dir = "/g\x87";
  ClearList list(cp932, "a.bms\r\n", game_dir);
  const std::string path = game_dir + "\\a.bms";
  const std::string lowered = cp932.Lowercase(path);
  ASSERT_EQ(lowered.find('\\'), std::string::npos) << "the example has lost its point";
  EXPECT_TRUE(list.Contains(path));
  EXPECT_TRUE(list.Contains(lowered));
  EXPECT_FALSE(list.Contains(cp932.Lowercase(game_dir + "\\b.bms")));
}

// A lead byte whose pair means nothing still makes one character with the byte after it:
// the "M" here is that second byte, and Lowercase lowers it as a letter of its own only if
// the comparison does not read it as one either.
TEST(FuzzFindingsTest, ANameAndItsLoweredFormCompareEqualAfterPairsThatMeanNothing) {
  posix::PosixPlatform cp950(950, "zh_TW");
  const std::string text = std::string(26, '\x98') + "M";
  EXPECT_EQ(cp950.CompareKey(cp950.Lowercase(text)), cp950.CompareKey(text));
  EXPECT_NE(cp950.CompareKey(std::string(25, '\x98') + "M"),
            cp950.CompareKey(std::string(25, '\x98') + "m"));
}

}  // namespace
}  // namespace lumwick::faults
