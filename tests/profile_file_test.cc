/*
 * Checks how one key's value is read from and written to INI-style text held in strings. Tables of
 * short texts pin down exact results, first for ReadProfileString and then for WriteProfileString,
 * in 8-bit text and in UTF-16 of both byte orders. The round-trip tests then write a range of
 * values into a range of texts, read them back and compare the rest with what stood before. They
 * use the reader to judge the writer, so a change in reading rules can make a write test fail.
 * KeepsOtherLines compares lines without the reader.
 */
#include "app/profile_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/system_platform.h"

namespace lumwick {
namespace {

// The lines of a text, line ends included.
std::vector<std::string> Lines(const std::string& text) {
  // Joining the pieces gives back the text exactly: "a\nb" yields "a\n" and "b". An empty text
  // yields no lines, and a final LF starts no extra empty one.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// True when `before`'s lines, with `except` left out, stand in `after` in the same order
// and unchanged.
bool KeepsOtherLines(const std::string& before, const std::string& after,
                     const std::string& except) {
  // `at` only moves forward, so a new line can match one old line at most, and lines that swapped
  // places fail the check. Lines added in between are skipped over.
  std::vector<std::string> new_lines = Lines(after);
  std::size_t at = 0;
  for (const std::string& line : Lines(before)) {
    // A prefix test, case-sensitive, so the key must be spelled in `before` as in `except`. It
    // skips the key in whatever section it stands.
    if (line.rfind(except, 0) == 0) continue;
    // A last line without a line end may have got one.
    while (at < new_lines.size() && new_lines[at].rfind(line, 0) != 0) ++at;
    // The prefix match above is loose only for a last line without LF: "zzz=1" matches "zzz=1\n".
    // A line that holds its LF can match nothing but itself.
    if (at == new_lines.size()) return false;
    ++at;
  }
  return true;
}

// A file in UTF-16 as Notepad saves it ("Unicode"): its byte order mark, then the units.
std::string Utf16File(std::u16string_view text, bool big_endian = false) {
  // The mark goes through the same loop as the text, so it comes out as FF FE in little-endian and
  // FE FF in big-endian. Units are copied without pairing, which lets a test put a lone surrogate
  // in the file.
  std::string bytes;
  for (char16_t unit : std::u16string(1, u'\xFEFF') + std::u16string(text)) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    // The braces build a string of exactly two bytes, zero bytes included: '[' (0x005B) becomes 5B
    // 00, or 00 5B in big-endian.
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// Names match in any case, the first matching key wins, and a section that appears again is
// searched too. A header without its "]" opens no section.
TEST(ReadProfileStringTest, FindsTheKeyOfTheSection) {
  const struct {
    const char* file;
    // nullopt means the key was not found; an empty string means it is there with nothing after
    // the "=". Comparing the optionals keeps the two apart.
    std::optional<std::string> value;
  } cases[] = {
      {"", std::nullopt},
      {"[dir]\n", std::nullopt},
      {"[other]\nbm98dir=x\n", std::nullopt},
      {"bm98dir=before any section\n[dir]\n", std::nullopt},
      {"[dir]\nbm98dir=/games/bm98\n", "/games/bm98"},
      {"[dir]\r\nbm98dir=/games/bm98\r\n", "/games/bm98"},
      {"[dir]\nbm98dir=/games/bm98", "/games/bm98"},
      {"[DIR]\nBM98Dir=x\n", "x"},
      {"  [ dir ]  ; comment\n\t bm98dir \t=x\n", "x"},
      // Read as Windows reads it: blanks around the value dropped, then matching quotes.
      {"[dir]\nbm98dir= spaced value \n", "spaced value"},
      {"[dir]\r\nBM98Dir = /old/path\t\r\n", "/old/path"},
      {"[dir]\nbm98dir=' quoted '\n", " quoted "},
      {"[dir]\nbm98dir=\"mismatched'\n", "\"mismatched'"},
      {"[dir]\nbm98dir=\"\n", "\""},
      {"[dir]\nbm98dir=\"\"\n", ""},
      {"[dir]\nbm98dir=\n", ""},
      {"[dir]\nbm98dir=a=b;c#d\n", "a=b;c#d"},
      {"[dir]\nbm98dir= \"quoted\" \n", "quoted"},
      {"[dir]\n;bm98dir=commented\n#bm98dir=commented\nbm98dir=real\n", "real"},
      {"[dir]\nbm98dir=first\nbm98dir=second\n", "first"},
      {"[dir]\nother=1\n[x]\nbm98dir=no\n[dir]\nbm98dir=later\n", "later"},
      {"\xEF\xBB\xBF[dir]\nbm98dir=bom\n", "bom"},
      {"[dir]\nbm98dir=cr\rinside\n", "cr\rinside"},
      {"[dir]\nbm98dir=ゲーム/譜面\n", "ゲーム/譜面"},
      {"[dir\nbm98dir=broken header\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadProfileString(c.file, "dir", "bm98dir"), c.value) << c.file;
  }
}

TEST(ReadProfileStringTest, CutsLongValuesTo2047Bytes) {
  // The lengths lie on both sides of the limit: 2046 and 2047 bytes come back whole, 2048 and 5000
  // come back as their first 2047.
  for (std::size_t length : {2046u, 2047u, 2048u, 5000u}) {
    std::string value(length, 'v');
    // Marks the front of the value, so that a cut which dropped bytes from the start instead of
    // the end would show.
    value[0] = 'a';
    std::optional<std::string> read =
        ReadProfileString("[dir]\nbm98dir=" + value + "\n", "dir", "bm98dir");
    // Must stop the test here on failure, because the next line dereferences the optional.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, value.substr(0, 2047)) << length;
  }
}

// A file in UTF-16, in either byte order, is read as text; its value comes in the code page.
TEST(ReadProfileStringTest, ReadsAFileInUtf16) {
  const struct {
    std::u16string file;
    std::optional<std::string> value;  // UTF-8
  } cases[] = {
      {u"[dir]\r\nbm98dir=C:\\ゲーム\\ソフト表\r\n", "C:\\ゲーム\\ソフト表"},
      {u"; メモ\n[other]\nbm98dir=no\n[DIR]\n BM98DIR = \"/home/表 \" \n", "/home/表 "},
      {u"[dir]\nbm98dir=😀/x", "😀/x"},
      {u"[dir]\nother=1\n", std::nullopt},
      {u"", std::nullopt},
  };
  for (const auto& c : cases) {
    for (bool big_endian : {false, true}) {
      EXPECT_EQ(ReadProfileString(Utf16File(c.file, big_endian), "dir", "bm98dir"), c.value)
          << (c.value ? *c.value : "(none)") << " big-endian " << big_endian;
    }
  }
  // In code page 932, through its conversions.
  const ProfileCodePage cp932 = {
      [](std::string_view text) { return testing::SystemPlatformIn(932).ToUtf8(text); },
      [](std::string_view utf8) { return testing::SystemPlatformIn(932).FromUtf8(utf8); }};
  // In code page 932 both ソ and 表 end in the byte 5C, the same as a backslash. Those bytes must
  // come through as halves of characters, next to the real backslash after "C:".
  EXPECT_EQ(
      ReadProfileString(Utf16File(u"[dir]\r\nbm98dir=C:\\ソフト表\r\n"), "dir", "bm98dir", cp932),
      "C:\\\x83\x5c\x83\x74\x83\x67\x95\x5c");
}

TEST(WriteProfileStringTest, ANewFileHoldsExactlyTheTwoLines) {
  // With no line end passed and none in the text to follow, both lines end in LF.
  EXPECT_EQ(WriteProfileString("", "dir", "bm98dir", "/games/bm98"),
            "[dir]\nbm98dir=/games/bm98\n");
  EXPECT_EQ(WriteProfileString("", "dir", "bm98dir", ""), "[dir]\nbm98dir=\n");
}

// Whole texts are compared, so a single moved or lost byte fails. On replacement, everything up to
// and including "=" stays and the rest of the line gives way: " BM98DIR = old" becomes " BM98DIR
// =new", without the blank after "=".
TEST(WriteProfileStringTest, ChangesOnlyWhatItMust) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      // The key's value is replaced; its name, spacing and line end stay.
      {"; mine\n[dir]\n BM98DIR = old\n[x]\nk=v\n", "; mine\n[dir]\n BM98DIR =new\n[x]\nk=v\n"},
      {"[dir]\r\nbm98dir=old\r\n", "[dir]\r\nbm98dir=new\r\n"},
      {"[dir]\nbm98dir=old", "[dir]\nbm98dir=new"},
      // A missing key goes after the section's last key, before comments and blank lines.
      {"[dir]\na=1\nb=2\n\n; next\n[x]\n", "[dir]\na=1\nb=2\nbm98dir=new\n\n; next\n[x]\n"},
      {"[dir]\n[x]\nk=v\n", "[dir]\nbm98dir=new\n[x]\nk=v\n"},
      {"[x]\nk=v\n[dir]", "[x]\nk=v\n[dir]\nbm98dir=new\n"},
      // A missing section goes at the end, in the file's own line ends.
      {"[x]\nk=v\n", "[x]\nk=v\n[dir]\nbm98dir=new\n"},
      {"[x]\r\nk=v", "[x]\r\nk=v\r\n[dir]\r\nbm98dir=new\r\n"},
      {"; only a comment", "; only a comment\n[dir]\nbm98dir=new\n"},
      {"\xEF\xBB\xBF", "\xEF\xBB\xBF[dir]\nbm98dir=new\n"},
      // A CR that ends the last line belongs to that line and stays in it.
      {"[x]\nk=v\r", "[x]\nk=v\r\r\n[dir]\nbm98dir=new\n"},
      {"[dir]\na=1\r", "[dir]\na=1\r\r\nbm98dir=new\n"},
      // Keys before any section are not the section's.
      {"bm98dir=top\n", "bm98dir=top\n[dir]\nbm98dir=new\n"},
      // With the section twice, the first key found from the top is the one.
      {"[dir]\na=1\n[dir]\nbm98dir=old\n", "[dir]\na=1\n[dir]\nbm98dir=new\n"},
      {"[dir]\na=1\n[x]\n[dir]\nb=2\n", "[dir]\na=1\nbm98dir=new\n[x]\n[dir]\nb=2\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteProfileString(c.before, "dir", "bm98dir", "new"), c.after) << c.before;
  }
}

// A file in UTF-16 stays in UTF-16, byte order mark and line ends included, and every other
// line stays exactly, even a surrogate without its pair.
TEST(WriteProfileStringTest, AFileInUtf16StaysInUtf16) {
  // The value is passed as UTF-8 and must appear in the file as UTF-16 units in the file's own
  // byte order.
  const struct {
    std::u16string before;
    std::u16string after;
  } cases[] = {
      {u"; メモ\r\n[dir]\r\nbm98dir=old\r\n[x]\r\nk=v\r\n",
       u"; メモ\r\n[dir]\r\nbm98dir=/新/BM98\r\n[x]\r\nk=v\r\n"},
      {u"[x]\nk=v\n", u"[x]\nk=v\n[dir]\nbm98dir=/新/BM98\n"},
      {u"[dir]\r\na=1", u"[dir]\r\na=1\r\nbm98dir=/新/BM98\r\n"},
      {u"", u"[dir]\nbm98dir=/新/BM98\n"},
      {u"; \xD800 alone, \xDC00 alone, 😀 paired\r\n[dir]\r\nbm98dir=old\r\n",
       u"; \xD800 alone, \xDC00 alone, 😀 paired\r\n[dir]\r\nbm98dir=/新/BM98\r\n"},
  };
  for (const auto& c : cases) {
    for (bool big_endian : {false, true}) {
      // Names the case by its index, found from the element's address; this needs `c` to be a
      // reference into the array, not a copy.
      SCOPED_TRACE(::testing::Message() << "case " << (&c - cases) << " big-endian " << big_endian);
      const std::string before = Utf16File(c.before, big_endian);
      const std::string after = Utf16File(c.after, big_endian);
      EXPECT_EQ(WriteProfileString(before, "dir", "bm98dir", "/新/BM98"), after);
      // An odd last byte is no character, and stays last.
      EXPECT_EQ(WriteProfileString(before + "!", "dir", "bm98dir", "/新/BM98"), after + "!");
    }
  }
}

TEST(WriteProfileStringTest, WhatIsWrittenToUtf16ReadsBackInTheCodePage) {
  Platform& cp932 = testing::SystemPlatformIn(932);
  // The lambdas hold `cp932` by reference and are called inside the loops below, while it is still
  // in scope.
  const ProfileCodePage code_page = {[&](std::string_view text) { return cp932.ToUtf8(text); },
                                     [&](std::string_view utf8) { return cp932.FromUtf8(utf8); }};
  const std::string files[] = {
      Utf16File(u""),
      Utf16File(u"; 設定\r\n[window]\r\nleft=1\r\n[dir]\r\nbm98dir=古い\r\nzzz=2\r\n"),
      Utf16File(u"[x]\nbm98dir=not this one\n[dir]\nzzz=1", true),
  };
  // These are bytes in code page 932, not UTF-8. The value with blanks around 能 would lose them if
  // written plainly, since the reader trims; 2047 bytes is the longest value that reads back
  // whole.
  const std::string values[] = {
      "",
      cp932.FromUtf8("C:\\ゲーム\\ソフト表\\BM98"),
      cp932.FromUtf8(" 能 "),
      "=;#[]\"'\\",
      std::string(2047, 'x'),
  };
  for (const std::string& file : files) {
    for (const std::string& value : values) {
      SCOPED_TRACE(cp932.ToUtf8(value));
      std::string written = WriteProfileString(file, "dir", "bm98dir", value, "\r\n", code_page);
      // The first two bytes are the byte order mark, so the file keeps its encoding and byte
      // order.
      EXPECT_EQ(written.substr(0, 2), file.substr(0, 2));
      EXPECT_EQ(ReadProfileString(written, "dir", "bm98dir", code_page), value);
      for (const char* other : {"zzz", "left"}) {
        for (const char* section : {"dir", "window", "x"}) {
          // Many of these pairs exist in neither text, such as "left" in "dir". Both reads then
          // give nullopt, which shows that the write did not make such a key appear.
          EXPECT_EQ(ReadProfileString(written, section, other, code_page),
                    ReadProfileString(file, section, other, code_page));
        }
      }
      EXPECT_EQ(ReadProfileString(written, "x", "bm98dir", code_page),
                ReadProfileString(file, "x", "bm98dir", code_page));
      // Writing what is already there must give identical bytes; otherwise quotes or lines could
      // pile up with repeated saves.
      EXPECT_EQ(WriteProfileString(written, "dir", "bm98dir", value, "\r\n", code_page), written);
    }
  }
}

TEST(WriteProfileStringTest, AValueNeverSpansLines) {
  // The value is cut at its first CR or LF, so the text after it cannot become a section or key of
  // its own.
  EXPECT_EQ(WriteProfileString("", "dir", "bm98dir", "/a\n[evil]\nx=1"), "[dir]\nbm98dir=/a\n");
  EXPECT_EQ(WriteProfileString("[dir]\nbm98dir=old\n", "dir", "bm98dir", "/a\rb"),
            "[dir]\nbm98dir=/a\n");
  // Writing cuts such a value without any sign, so a caller that needs it whole has to ask here
  // first. Outer blanks and the characters "=;#[]" are no obstacle.
  EXPECT_FALSE(CanWriteProfileString("dir", "bm98dir", "/a\nb"));
  EXPECT_FALSE(CanWriteProfileString("dir", "bm98dir", "/a\rb"));
  EXPECT_TRUE(CanWriteProfileString("dir", "bm98dir", " /a=b;#[c] "));
}

// These names would not read back as themselves. Key "a=b" would give the line "a=b=v", which
// reads as key "a" with value "b=v", and ";k" would turn into a comment.
TEST(WriteProfileStringTest, NamesThatCannotBeWrittenLeaveTheFileAlone) {
  const std::string file = "[dir]\nbm98dir=old\n";
  const struct {
    const char* section;
    const char* key;
  } cases[] = {
      {"", "k"},     {"dir", ""},    {"a]b", "k"},  {"dir", "a=b"}, {" dir", "k"}, {"dir", "k "},
      {"d\nx", "k"}, {"dir", "k\r"}, {"dir", ";k"}, {"dir", "#k"},  {"dir", "[k"},
  };
  for (const auto& c : cases) {
    // The result is the unchanged text, the same as after a write that had nothing to change;
    // CanWriteProfileString tells the two apart.
    EXPECT_EQ(WriteProfileString(file, c.section, c.key, "v"), file) << c.section << "|" << c.key;
    EXPECT_FALSE(CanWriteProfileString(c.section, c.key, "v")) << c.section << "|" << c.key;
  }
}

TEST(WriteProfileStringTest, WhatIsWrittenReadsBackAndTheRestStays) {
  const std::string files[] = {
      "",
      "[dir]\nbm98dir=old\n",
      "; settings\r\n[window]\r\nleft=1\r\n\r\n[dir]\r\nbm98dir=old\r\nother=2\r\n",
      "[x]\nbm98dir=not this one\n[dir]\nzzz=1",
      "garbage line\n[dir\n=empty key\n[dir]  trailing\n",
      "\xEF\xBB\xBF; bom\n",
      "[window]\nleft=1\r",
  };
  // Several values change if written plainly: a lone tab would be trimmed to nothing, and
  // "\"quoted\"" would lose its own quotes. A single "'" has no partner and must stay as it is.
  const std::string values[] = {
      "",
      "/home/player/BM98",
      " leading and trailing ",
      "=;#[]\"'\\",
      "\"quoted\"",
      "'",
      "\t",
      "C:\\BM98\\",
      "ゲーム/ＢＭ９８",
      std::string(2047, 'x'),
  };
  // Seven texts by ten values, including malformed lines, a byte order mark and last lines without
  // LF, all of which have to survive every write.
  for (const std::string& file : files) {
    for (const std::string& value : values) {
      std::string written = WriteProfileString(file, "dir", "bm98dir", value);
      EXPECT_EQ(ReadProfileString(written, "dir", "bm98dir"), value) << file << "|" << value;
      EXPECT_TRUE(KeepsOtherLines(file, written, "bm98dir=")) << file << "|" << value;
      // Other keys read as before.
      EXPECT_EQ(ReadProfileString(written, "dir", "zzz"), ReadProfileString(file, "dir", "zzz"));
      EXPECT_EQ(ReadProfileString(written, "window", "left"),
                ReadProfileString(file, "window", "left"));
      // KeepsOtherLines leaves out the "bm98dir=" line of section "x" as well, so this read is
      // what shows that the key in the other section kept its value.
      EXPECT_EQ(ReadProfileString(written, "x", "bm98dir"),
                ReadProfileString(file, "x", "bm98dir"));
      // Writing the same again changes nothing.
      EXPECT_EQ(WriteProfileString(written, "dir", "bm98dir", value), written);
    }
  }
}

}  // namespace
}  // namespace lumwick
