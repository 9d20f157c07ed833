/*
 * Pins the report text to the byte: header, one tab-separated CRLF line for each level from 0 to
 * 16, and no padding.
 */
#include "run/level_report.h"

#include <gtest/gtest.h>

#include "run/run_record.h"

namespace lumwick {
namespace {

TEST(LevelReportTest, EmptyRunGivesHeaderAndSeventeenZeroLines) {
  RunRecord tally;
  std::string report = FormatLevelReport(tally);
  // 28 header bytes, ten 9-byte lines (levels 0 to 9) and seven 10-byte lines (10 to 16): 28 + 90
  // + 70.
  EXPECT_EQ(report.size(), 188u);
  EXPECT_EQ(report.substr(0, 28), "Level\tSum\tCleared\tDisabled\r\n");
  EXPECT_EQ(report.substr(28, 9), "0\t0\t0\t0\r\n");
  EXPECT_EQ(report.substr(report.size() - 10), "16\t0\t0\t0\r\n");
}

TEST(LevelReportTest, NumbersTakeJustTheirOwnWidth) {
  RunRecord tally;
  tally.seen[5] = 12;
  tally.cleared[5] = 7;
  tally.disabled[5] = 3;
  tally.seen[16] = 123;
  tally.disabled[16] = 45;
  std::string report = FormatLevelReport(tally);
  EXPECT_NE(report.find("\r\n5\t12\t7\t3\r\n"), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 13), "16\t123\t0\t45\r\n");
  // Against single zeros, 12 adds one digit; 123 and 45 add three.
  EXPECT_EQ(report.size(), 188u + 1 + 3);
}

}  // namespace
}  // namespace lumwick
