#include "run/header_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/code_page.h"
#include "support/system_platform.h"

namespace lumwick {
namespace {

using Text = std::optional<std::string>;

HeaderTexts Texts(Text title, Text artist = std::nullopt, bool mark = false) {
  HeaderTexts texts;
  texts.fields[HeaderTexts::kTitle] = std::move(title);
  texts.fields[HeaderTexts::kArtist] = std::move(artist);
  texts.byte_order_mark = mark;
  return texts;
}

// "表示" in Shift-JIS (its first second byte is a backslash's), "曲" in UTF-8, "Café" in code
// page 1252.
const std::string kShiftJis = "\x95\x5C\x8E\xA6";
const std::string kUtf8 = "\xE6\x9B\xB2";
const std::string kWestern = "Caf\xE9";

TEST(HeaderEncodingTest, TheChartsTextsAreReadAsTheyAreWritten) {
  using E = HeaderEncoding;
  struct Case {
    const char* name;
    HeaderTexts texts;
    E in_utf8, in_932, in_1252;  // the choice in a run of each code page
  };
  const Case cases[] = {
      {"Shift-JIS", Texts(kShiftJis, "DJ"), E::kShiftJis, E::kRunCodePage, E::kShiftJis},
      {"UTF-8", Texts(kUtf8, "DJ"), E::kUtf8, E::kUtf8, E::kUtf8},
      {"a byte order mark", Texts("ascii", std::nullopt, true), E::kUtf8, E::kUtf8, E::kUtf8},
      // The mark decides, even where the bytes are no UTF-8.
      {"a mark, then no UTF-8", Texts(kShiftJis, std::nullopt, true), E::kUtf8, E::kUtf8, E::kUtf8},
      // A text that is neither keeps the whole chart from being read as either.
      {"code page 1252", Texts(kWestern), E::kRunCodePage, E::kRunCodePage, E::kRunCodePage},
      // UTF-8's "曲" is laid out as Shift-JIS too: with an artist that is no UTF-8, the
      // chart is Shift-JIS.
      {"UTF-8 title, Shift-JIS artist", Texts(kUtf8, kShiftJis), E::kShiftJis, E::kRunCodePage,
       E::kShiftJis},
      {"Shift-JIS title, 1252 artist", Texts(kShiftJis, kWestern), E::kRunCodePage, E::kRunCodePage,
       E::kRunCodePage},
      {"ASCII alone", Texts("Song", "DJ"), E::kRunCodePage, E::kRunCodePage, E::kRunCodePage},
      {"no texts", Texts(std::nullopt), E::kRunCodePage, E::kRunCodePage, E::kRunCodePage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseHeaderEncoding(c.texts, CodePageFor(65001)), c.in_utf8);
    EXPECT_EQ(ChooseHeaderEncoding(c.texts, CodePageFor(932)), c.in_932);
    EXPECT_EQ(ChooseHeaderEncoding(c.texts, CodePageFor(1252)), c.in_1252);
    // Every double-byte code page is taken as 932 is.
    for (int double_byte : {936, 949, 950}) {
      EXPECT_EQ(ChooseHeaderEncoding(c.texts, CodePageFor(double_byte)), c.in_932);
    }
  }
}

TEST(HeaderEncodingTest, ShiftJisAndUtf8AreTheirByteLayouts) {
  EXPECT_TRUE(IsShiftJis(kShiftJis));
  EXPECT_TRUE(IsShiftJis("\xB1\xB2 abc"));  // single-byte katakana
  EXPECT_FALSE(IsShiftJis("\x95"));         // a lead byte at the end
  EXPECT_FALSE(IsShiftJis("\x95\x20"));     // a second byte below 0x40
  EXPECT_FALSE(IsShiftJis("\x80"));
  EXPECT_FALSE(IsShiftJis("\xA0"));
  EXPECT_FALSE(IsShiftJis("\xFD\x40"));
  EXPECT_TRUE(IsUtf8(kUtf8));
  EXPECT_FALSE(IsUtf8(kShiftJis));
  EXPECT_FALSE(IsUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(IsUtf8(kUtf8.substr(0, 2)));
}

// The texts people read, in every code page a run may have: Japanese charts show their
// titles whatever the player's code page; no byte is lost.
TEST(HeaderEncodingTest, TextsAreDecodedTheSameInEveryCodePage) {
  struct Case {
    const char* name;
    HeaderTexts texts;
    std::string in_utf8, in_932, in_1252;  // the title for people
  };
  const Case cases[] = {
      {"Shift-JIS", Texts(kShiftJis), "表示", "表示", "表示"},
      {"UTF-8", Texts(kUtf8), "曲", "曲", "曲"},
      {"UTF-8 with a mark", Texts("\xE3\x81\x82", std::nullopt, true), "あ", "あ", "あ"},
      // A byte that is no character stands as it is (as in a name that is text in no code page).
      {"a mark, then a byte that is no UTF-8", Texts("a\xFF", std::nullopt, true), "a\xFF", "a\xFF",
       "a\xFF"},
      {"code page 1252", Texts(kWestern), "Caf\xE9", "Caf\xE9", "Café"},
      // "ｱ" (0xB1) in 932; in 1252 it is "±".
      {"a Shift-JIS byte in 1252's range", Texts("\xB1"), "ｱ", "ｱ", "ｱ"},
      // In 932, "\x80" is no character: it stands as it is, and the character after it is read.
      {"a byte no code page 932 holds", Texts("\x80\x95\x5C"), "\x80\x95\x5C",
       "\x80"
       "表",
       "€•\\"},
      {"ASCII", Texts("Song ~\\"), "Song ~\\", "Song ~\\", "Song ~\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [code_page, expected] :
         {std::pair<int, std::string>{65001, c.in_utf8}, {932, c.in_932}, {1252, c.in_1252}}) {
      ChartTitles titles = DecodeHeaderTexts(testing::SystemPlatformIn(code_page), c.texts);
      EXPECT_EQ(titles.title, expected) << "in code page " << code_page;
      EXPECT_EQ(titles.artist, std::nullopt);
    }
  }
}

// Where the bytes kept would read as a UTF-8 character with those after them, the text
// stands as its bytes, as a name does: it never reads as another text.
TEST(HeaderEncodingTest, KeptBytesNeverReadAsAnotherCharacter) {
  const Platform& platform = testing::SystemPlatformIn(1252);
  // In code page 932, 0x85 0x40 means nothing; after it, "\xA0" (no character) begins no
  // UTF-8 character with what follows.
  EXPECT_EQ(DecodeHeaderText(platform, 932,
                             "\x85\x40"
                             "a"),
            "\x85\x40"
            "a");
  // 0xEB 0x80 means nothing in 932, and 0x80 is no character: kept side by side they would
  // read as UTF-8's "\xEB\x80\x80"; so the whole text stands as it is.
  const std::string bytes = "\x95\x5C\xEB\x80\x80";
  EXPECT_EQ(DecodeHeaderText(platform, 932, bytes), bytes);
  EXPECT_EQ(DecodeHeaderText(platform, 932, "\x95\x5C\x80"), "表\x80");
}

// ASCII bytes are themselves in every code page, control characters too, on every system (the
// tables ICU follows read 0x1A, 0x1C and 0x7F as one another's); also the byte after a lead
// byte whose pair is no character.
TEST(HeaderEncodingTest, AsciiBytesAreThemselvesInEveryCodePage) {
  const std::string controls = "\x1A\x1C\x7F";
  for (int own : {65001, 932, 1252}) {
    const Platform& platform = testing::SystemPlatformIn(own);
    EXPECT_EQ(DecodeHeaderText(platform, 1252, "\xE9" + controls), "é" + controls) << own;
    EXPECT_EQ(DecodeHeaderText(platform, 932, kShiftJis + controls), "表示" + controls) << own;
    EXPECT_EQ(DecodeHeaderText(platform, 932, "\x9F\x7F"), "\x9F\x7F") << own;
    EXPECT_EQ(DecodeHeaderText(platform, 936, "\xD6\xD0" + controls), "中" + controls) << own;
  }
}

}  // namespace
}  // namespace lumwick
