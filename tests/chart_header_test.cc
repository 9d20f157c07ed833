#include "run/chart_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/play_level.h"
#include "support/memory_file.h"
#include "support/system_platform.h"

namespace lumwick {
namespace {

using testing::MemoryFile;
using Text = std::optional<std::string>;

HeaderTexts Texts(Text title, Text subtitle, Text artist, Text genre, bool mark = false,
                  bool lf_only = false) {
  HeaderTexts texts;
  texts.fields = {std::move(title), std::move(subtitle), std::move(artist), std::move(genre)};
  texts.byte_order_mark = mark;
  texts.lf_only_level_line = lf_only;
  return texts;
}

// A header as real public charts lay it out, its lines ended by `end`.
std::string Header(const std::string& end, const std::string& title = "Song") {
  return "#PLAYER 1" + end + "#GENRE Trance" + end + "#TITLE " + title + end + "#ARTIST Someone" +
         end + "#BPM 150" + end + "#PLAYLEVEL 7" + end + "#RANK 2" + end + "#00111:01010101" + end;
}

class ChartHeaderTest : public ::testing::Test {
 protected:
  Platform& platform_ = testing::SystemPlatformIn(65001);
};

TEST_F(ChartHeaderTest, ReadsTheTextsBeforeTheLevelLine) {
  struct Case {
    const char* name;
    std::string chart;
    HeaderTexts texts;
  };
  const Text none;
  const Case cases[] = {
      {"CR LF", Header("\r\n"), Texts("Song", none, "Someone", "Trance")},
      {"CR alone", Header("\r"), Texts("Song", none, "Someone", "Trance")},
      // No level line by the game's rules, whose lines end at CR: every text of the chart
      // counts, and the list can say why it has no level.
      {"LF alone", Header("\n"), Texts("Song", none, "Someone", "Trance", false, true)},
      {"a byte order mark on a line of its own", "\xEF\xBB\xBF\r\n" + Header("\r\n", "曲"),
       Texts("曲", none, "Someone", "Trance", true)},
      {"a byte order mark before the first line", "\xEF\xBB\xBF#TITLE x\r\n#PLAYLEVEL 1\r\n",
       Texts("x", none, none, none, true)},
      {"bytes that begin like the mark", "\xEF\xBB#TITLE x\r\n#TITLE y\r\n",
       Texts("y", none, none, none)},
      {"after the level line", "#TITLE a\r\n#PLAYLEVEL 3\r\n#ARTIST b\r\n#GENRE c\r\n",
       Texts("a", none, none, none)},
      {"the level line first", "#PLAYLEVEL 3\r\n#TITLE a\r\n", Texts(none, none, none, none)},
      {"keywords in any letter case", "#title a\r\n#SubTitle b\r\n#ARTIST c\r\n#Genre d\r\n",
       Texts("a", "b", "c", "d")},
      {"the first of each", "#TITLE a\r\n#title b\r\n#GENRE\r\n#GENRE g\r\n",
       Texts("a", none, none, "")},
      {"blanks around the value", "#TITLE \t Two  words \t\r\n",
       Texts("Two  words", none, none, none)},
      {"a keyword that runs on", "#TITLES a\r\n#GENREx b\r\n#TITLE\tc\r\n",
       Texts("c", none, none, none)},
      {"a line that starts with a blank", " #TITLE a\r\n", Texts(none, none, none, none)},
      {"a Ctrl-Z ends the text", "#TITLE a\x1a\r\n#ARTIST b\r\n", Texts("a", none, none, none)},
      {"the chart ends in a line", "#GENRE x\r\n#TITLE", Texts("", none, none, "x")},
      // A level line the game does take, after lines ended by LF: CR ends it, so the chart has
      // a level line and the texts before it count, as lines of their own.
      {"LF lines, then a CR", "#TITLE a\n#ARTIST b\n#PLAYLEVEL 5\r\n#GENRE c\r\n",
       Texts("a", none, "b", "c")},
      {"LF alone, no level keyword", "#TITLE a\n#BPM 1\n", Texts("a", none, none, none)},
      {"Shift-JIS bytes as they stand", "#TITLE \x95\x5C\x8E\xA6\r\n",
       Texts("\x95\x5C\x8E\xA6", none, none, none)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file(c.chart);
    HeaderTexts texts;
    bool level_line = false;
    const int32_t level = ReadChartHeader(platform_, file, &texts, &level_line);
    EXPECT_EQ(texts.fields, c.texts.fields);
    EXPECT_EQ(texts.byte_order_mark, c.texts.byte_order_mark);
    EXPECT_EQ(texts.lf_only_level_line, c.texts.lf_only_level_line);
    // Whatever it reads of the texts, the level and how far the chart is read are the level
    // reader's own.
    MemoryFile alone(c.chart);
    bool alone_line = false;
    EXPECT_EQ(level, ReadChartLevel(platform_, alone, &alone_line));
    EXPECT_EQ(level_line, alone_line);
    EXPECT_EQ(file.bytes_read(), alone.bytes_read());
    // In blocks of any size, the same.
    for (std::size_t block : {1, 2, 3, 5, 7}) {
      MemoryFile pieces(c.chart, block);
      HeaderTexts from_pieces;
      EXPECT_EQ(ReadChartHeader(platform_, pieces, &from_pieces), level);
      EXPECT_EQ(from_pieces, texts) << "in blocks of " << block;
      MemoryFile level_pieces(c.chart, block);
      ReadChartLevel(platform_, level_pieces);
      EXPECT_EQ(pieces.bytes_read(), level_pieces.bytes_read()) << "in blocks of " << block;
    }
  }
}

// A header line that runs on for megabytes keeps its first bytes only, and the chart is read
// no further than the level reader reads it.
TEST_F(ChartHeaderTest, ATextIsKeptToItsFirstBytes) {
  const std::string long_title(3 * 1024 * 1024, 'x');
  const std::string chart = "#TITLE " + long_title + "\r\n#ARTIST a\r\n#PLAYLEVEL 2\r\n" +
                            std::string(1 << 20, '#') + "\r\n";
  MemoryFile file(chart);
  HeaderTexts texts;
  EXPECT_EQ(ReadChartHeader(platform_, file, &texts), 2);
  EXPECT_EQ(texts.fields[HeaderTexts::kTitle], long_title.substr(0, HeaderTexts::kMaxTextSize));
  EXPECT_EQ(texts.fields[HeaderTexts::kArtist], "a");
  MemoryFile alone(chart);
  ReadChartLevel(platform_, alone);
  EXPECT_EQ(file.bytes_read(), alone.bytes_read());
  EXPECT_LT(file.bytes_read(), chart.size());
}

}  // namespace
}  // namespace lumwick
