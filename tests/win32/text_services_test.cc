// The Windows platform's text services: Windows' own lowercasing and collation, in code page
// 932 and in UTF-8, with the rules the run relies on.

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/system_platform.h"

namespace lumwick {
namespace {

struct LowerCase {
  int code_page;
  std::string text;
  std::string lower;
};

TEST(Win32TextTest, LowercaseKeepsTheByteLength) {
  const LowerCase cases[] = {
      {65001, "Song.BMS", "song.bms"},
      {65001, "ÄÖÜ.BMS", "äöü.bms"},
      {65001, "ＡＢ.BMS", "ａｂ.bms"},
      // U+0130 lowers to "i", and the Kelvin sign to "k": other lengths, so they stay.
      {65001, "\xC4\xB0.BMS", "\xC4\xB0.bms"},
      {65001, "\xE2\x84\xAA", "\xE2\x84\xAA"},
      {65001, "A\xFF\xC3", "a\xFF\xC3"},  // bytes that are no UTF-8 stay
      {65001, "", ""},
      // Fullwidth "ＡＢ" lowers as whole characters; "ソ" (0x83 0x5C) keeps its 0x5C, and a
      // second byte that looks like a capital is never lowered alone.
      {932, "\x82\x60\x82\x61.BMS", "\x82\x81\x82\x82.bms"},
      {932, "\x83\x5C.BMS", "\x83\x5C.bms"},
      {932, "\x83\x41X", "\x83\x41x"},
      {932,
       "\xB1"
       "A",
       "\xB1"
       "a"},                  // halfwidth katakana, one byte
      {932, "\x83", "\x83"},  // a lead byte at the very end
  };
  for (const LowerCase& c : cases) {
    EXPECT_EQ(testing::SystemPlatformIn(c.code_page).Lowercase(c.text), c.lower)
        << c.code_page << " " << c.text;
  }
}

TEST(Win32TextTest, CompareKeysAreEqualForLetterCaseOnlyAndOrderOtherwise) {
  const Platform& text = testing::SystemPlatformIn(65001);
  EXPECT_EQ(text.CompareKey("Song.BMS"), text.CompareKey("song.bms"));
  EXPECT_EQ(text.CompareKey("ＡＢ"), text.CompareKey("ａｂ"));
  EXPECT_NE(text.CompareKey("song.bms"), text.CompareKey("song.bms "));
  EXPECT_NE(text.CompareKey("e"), text.CompareKey("é"));
  EXPECT_NE(text.CompareKey("ア"), text.CompareKey("ｱ"));   // width counts
  EXPECT_NE(text.CompareKey("あ"), text.CompareKey("ア"));  // kana type counts
  EXPECT_LT(text.CompareKey("apple"), text.CompareKey("Banana"));
  EXPECT_LT(text.CompareKey("Apple"), text.CompareKey("banana"));
  EXPECT_LT(text.CompareKey("a"), text.CompareKey("ab"));
  EXPECT_LT(text.CompareKey(""), text.CompareKey("a"));
  // Texts the collation ties stay apart.
  EXPECT_NE(text.CompareKey("\xC3\xA9"), text.CompareKey("e\xCC\x81"));
  // Bytes that do not decode never make two texts equal.
  EXPECT_NE(text.CompareKey("a\xFF"), text.CompareKey("a\xFE"));

  const Platform& sjis = testing::SystemPlatformIn(932);
  EXPECT_EQ(sjis.CompareKey("\x8B\xC8\\\x82\x60.bms"), sjis.CompareKey("\x8B\xC8\\\x82\x81.BMS"));
  EXPECT_NE(sjis.CompareKey("\x83\x5C"), sjis.CompareKey("\x83\x5D"));
}

TEST(Win32TextTest, ConversionsRoundTripOrSubstitute) {
  const Platform& sjis = testing::SystemPlatformIn(932);
  EXPECT_EQ(sjis.FromUtf8("曲\\ソ表.bms"), "\x8B\xC8\\\x83\x5C\x95\x5C.bms");
  EXPECT_EQ(sjis.ToUtf8("\x8B\xC8\\\x83\x5C\x95\x5C.bms"), "曲\\ソ表.bms");
  EXPECT_EQ(sjis.FromUtf8("노래"), "??");            // Hangul is not in code page 932
  EXPECT_EQ(sjis.ToUtf8("a\x81"), "a\xEF\xBF\xBD");  // a lone lead byte: U+FFFD
  const Platform& utf8 = testing::SystemPlatformIn(65001);
  EXPECT_EQ(utf8.FromUtf8("노래"), "노래");
  EXPECT_EQ(utf8.ToUtf8("a\xFF"), "a\xEF\xBF\xBD");
  EXPECT_EQ(sjis.code_page().id, 932);
  EXPECT_TRUE(sjis.code_page().IsLeadByte(0x81) && sjis.code_page().IsLeadByte(0xFC));
  EXPECT_FALSE(sjis.code_page().IsLeadByte(0xA0) || utf8.code_page().double_byte());
}

}  // namespace
}  // namespace lumwick
