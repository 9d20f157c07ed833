#include "run/error_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lumwick {
namespace {

TEST(ErrorTextTest, AppendsADotUnlessTheLastCharacterIsLowPunctuation) {
  const CodePage utf8 = CodePageFor(65001);
  EXPECT_EQ(ErrorBoxText(utf8, ""), "");
  EXPECT_EQ(ErrorBoxText(utf8, "I/O エラー (32)"), "I/O エラー (32)");  // ')' is 0x29
  EXPECT_EQ(ErrorBoxText(utf8, "abc"), "abc.");
  EXPECT_EQ(ErrorBoxText(utf8, "done."), "done.");
  EXPECT_EQ(ErrorBoxText(utf8, "x-"), "x-");
  EXPECT_EQ(ErrorBoxText(utf8, "x/"), "x/.");  // '/' is 0x2F
  EXPECT_EQ(ErrorBoxText(utf8, "ファイルが見つかりません"), "ファイルが見つかりません.");
}

TEST(ErrorTextTest, CountsADoubleByteLastCharacterAsHigh) {
  const CodePage cp936 = CodePageFor(936);
  // In code page 936 a second byte can be as low as 0x40; a made-up pair ending in 0x2E
  // would still be one double-byte character.
  const std::string ends_in_pair = std::string("x\x81") + ".";
  EXPECT_EQ(ErrorBoxText(cp936, ends_in_pair), ends_in_pair + ".");
  EXPECT_EQ(ErrorBoxText(cp936, "x."), "x.");
}

}  // namespace
}  // namespace lumwick
