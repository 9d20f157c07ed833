/*
 * Checks how a chart's level is read from its bytes and how read errors turn into messages. Charts
 * are served from memory in blocks of a chosen size, so the same text can reach ReadChartLevel
 * whole or in pieces. The first line that begins with the header decides the level, and reading
 * stops there. A failed read surfaces as an IoError, whose text depends on the code and on the
 * platform's code page.
 */
#include "run/play_level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "run/errors.h"
#include "support/memory_file.h"
#include "support/system_platform.h"

namespace lumwick {
namespace {

using testing::MemoryFile;

// The level is -1 when no header line is found and 0 when its value is not a number. A chart that
// says -1 gives -1 too.
struct Case {
  std::string chart;
  int32_t level;
};

class PlayLevelTest : public ::testing::Test {
 protected:
  int32_t Level(const std::string& chart, std::size_t block = 4096) {
    MemoryFile file(chart, block);
    return ReadChartLevel(platform_, file);
  }
  Platform& platform_ = testing::SystemPlatformIn(65001);
};

// A carriage return ends a line, with or without a line feed after it; a line feed alone does not.
// So "#PLAYLEVEL 8\n#TITLE x\n" is one line whose value is no number, giving 0. Byte 0x1A ends the
// whole text.
TEST_F(PlayLevelTest, ReadsTheFirstHeaderLine) {
  const Case cases[] = {
      {"#PLAYLEVEL 5", 5},
      {"#playlevel 12\r\n", 12},
      {"#PLAYLEVEL5\r\n", 5},
      {"#PLAYLEVEL  5\r\n", 5},
      {"#PLAYLEVEL\r\n", 0},
      {"#PLAYLEVEL 5 \r\n", 0},
      {"#PLAYLEVEL\t5\r\n", 0},
      {"#PLAYLEVEL 5.5\r\n", 0},
      {"#PLAYLEVELS 5\r\n", 0},
      {"#PLAYLEVEL $10\r\n", 16},
      {"#PLAYLEVEL 0x10\r\n", 16},
      {"#PLAYLEVEL 99\r\n", 99},
      {"#PLAYLEVEL -1\r\n", -1},
      {"#PlayLevel 3\r\n", 3},
      {"", -1},
      {"#TITLE x\r\n#BPM 120\r\n", -1},
      {"#TITLE x\x1A#PLAYLEVEL 4\r\n", -1},
      {"#TITLE x\r\n#PLAYLEVEL 7", 7},
      {"#PLAYLEVEL 7\x1A"
       "garbage",
       7},
      {std::string("#PLAYLEVEL 7\0more\r\n", 19), 7},
      {" #PLAYLEVEL 7\r\n", -1},
      {"#PLAYLEVEL x\r\n#PLAYLEVEL 9\r\n", 0},
      {"#TITLE x\r#PLAYLEVEL 6\r", 6},
      {"#TITLE x\r\r\n#PLAYLEVEL 6\r\n", 6},
      {"#PLAYLEVEL 8\n#TITLE x\n", 0},
      {"#TITLE x\n#PLAYLEVEL 8\n", -1},
      {"#PLAYLEVE\r\nL 3\r\n", -1},
      {"#PLAYLEVEL 2\r\n\n#PLAYLEVEL 3", 2},
      {"\r\n#PLAYLEVEL 1\r\n", 1},
      {"\n#PLAYLEVEL 1\r\n", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Level(c.chart), c.level) << '"' << c.chart << '"';
    // The answer must not depend on how the bytes arrive.
    EXPECT_EQ(Level(c.chart, 1), c.level) << "byte by byte: \"" << c.chart << '"';
    // Blocks of three split the ten characters of the header over four reads, so a match must
    // carry over from one block to the next.
    EXPECT_EQ(Level(c.chart, 3), c.level) << "in threes: \"" << c.chart << '"';
  }
}

TEST_F(PlayLevelTest, StopsReadingAtTheHeaderLine) {
  std::string chart = "#PLAYLEVEL 3\r\n" + std::string(1 << 20, 'x');
  MemoryFile file(chart, 64);
  EXPECT_EQ(ReadChartLevel(platform_, file), 3);
  // The header line takes 14 bytes, so the first block of 64 is enough and the megabyte after it
  // stays unread.
  EXPECT_LE(file.bytes_read(), 64u);
}

TEST_F(PlayLevelTest, LongLinesCostNoMemory) {
  // A header whose value runs on for megabytes of blanks before its digits.
  std::string chart = "#PLAYLEVEL" + std::string(8 << 20, ' ') + "11\r\n";
  EXPECT_EQ(Level(chart), 11);
  // The long line ends at a lone carriage return, and the header after it ends with the file.
  EXPECT_EQ(Level(std::string(8 << 20, 'y') + "\r#PLAYLEVEL 4"), 4);
}

TEST_F(PlayLevelTest, ReadFailureRaisesInOutErrorButBrokenPipeIsTheEnd) {
  MemoryFile failing(std::string(10000, 'x'), 4096, 5, 4096);
  try {
    ReadChartLevel(platform_, failing);
    // Without this, a read that raised nothing would pass unnoticed.
    FAIL() << "no error raised";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 5);
    EXPECT_EQ(e.message(), "ファイルへのアクセスが拒否されました");
  }
  // Code 109 comes before any byte is delivered, so the header is never seen and the result is -1,
  // as for an empty chart.
  MemoryFile broken_pipe("#TITLE x\r\n#PLAYLEVEL 9", 4096, 109, 0);
  EXPECT_EQ(ReadChartLevel(platform_, broken_pipe), -1);
}

TEST(InOutErrorTest, MessageIsChosenByCode) {
  Platform& platform = testing::SystemPlatformIn(65001);
  EXPECT_EQ(IoError(platform, 2).message(), "ファイルが見つかりません");
  EXPECT_EQ(IoError(platform, 3).message(), "不正なファイル名です");
  EXPECT_EQ(IoError(platform, 4).message(), "オープンしたファイルが多すぎます");
  EXPECT_EQ(IoError(platform, 100).message(), "ファイルの末尾以降を読み込みました");
  EXPECT_EQ(IoError(platform, 101).message(), "ディスクがいっぱいです");
  EXPECT_EQ(IoError(platform, 106).message(), "入力値が数値ではありません");
  // A code without a text of its own gets a general message that carries its number.
  EXPECT_EQ(IoError(platform, 32).message(), "I/O エラー (32)");
  Platform& cp932 = testing::SystemPlatformIn(932);
  // The same sentence as for code 2 above, in the bytes of code page 932.
  EXPECT_EQ(IoError(cp932, 2).message(),
            "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC"
            "\x82\xB9\x82\xF1");
}

}  // namespace
}  // namespace lumwick
