/*
 * Pins down which texts count as one 32-bit integer: leading spaces, then a decimal with an
 * optional sign or unsigned hex digits after a prefix, then the end or a zero byte. Two tests pass
 * whole strings to ParseInt32Or; the last feeds IntParser in pieces before asking for its result.
 */
#include "run/int_from_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lumwick {
namespace {

// No accepted case expects this value, so a wrongly refused text cannot pass.
constexpr int32_t kFallback = -99;

struct Case {
  std::string text;
  int32_t expected;
};

TEST(ParseInt32OrTest, AcceptsExactlyOneInteger) {
  // Hex digits give the 32-bit pattern, so $FFFFFFFF is -1. The explicit lengths keep the bytes
  // from the zero onward in the string.
  const Case cases[] = {
      {" 12", 12},
      {"+7", 7},
      {"007", 7},
      {"0x1f", 31},
      {"X10", 16},
      {"$10", 16},
      {"0X10", 16},
      {"x0000000000000010", 16},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483648},
      {"$7fffffff", 2147483647},
      {"0", 0},
      {"-0", 0},
      {"   -5", -5},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483648},
      {"0000000000000000000000000002147483647", 2147483647},
      {std::string("7\0garbage", 9), 7},
      {std::string("1\0", 2), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInt32Or(c.text, kFallback), c.expected) << '"' << c.text << '"';
  }
}

TEST(ParseInt32OrTest, GivesFallbackForAnythingElse) {
  // The literals after \0 are split because "\012" would be a single octal escape, a newline.
  const std::string cases[] = {
      "",
      "   ",
      "12 ",
      "12\t",
      "\t12",
      "\r12",
      "\n12",
      "1.5",
      "- 3",
      "-",
      "+",
      "$",
      "0x",
      "x",
      "2147483648",
      "-2147483649",
      "99999999999999999999999",
      "$100000000",
      "0x1FFFFFFFF",
      "+0x10",
      "-$10",
      "00x10",
      "0xg",
      "12a",
      "١٢",  // digits of another script
      std::string("\0"
                  "12",
                  3),
      std::string(" \0"
                  "12",
                  4),
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(ParseInt32Or(text, kFallback), kFallback) << '"' << text << '"';
  }
}

TEST(ParseInt32OrTest, ParserJudgesTextFedInPieces) {
  IntParser parser;
  parser.Feed("  ");
  parser.Feed("0");
  parser.Feed("x");
  parser.Feed("1F");
  EXPECT_EQ(parser.Result(kFallback), 31);

  // Leading zeros must not count towards overflow, however many arrive.
  IntParser long_value;
  for (int i = 0; i < 100000; ++i) long_value.Feed(" ");
  for (int i = 0; i < 100000; ++i) long_value.Feed("0");
  long_value.Feed("42");
  EXPECT_EQ(long_value.Result(kFallback), 42);

  // Once a space follows the digit, a later piece must not make the text valid again, neither as 4
  // nor as 42.
  IntParser bad_then_more;
  bad_then_more.Feed("4 ");
  bad_then_more.Feed("2");
  EXPECT_EQ(bad_then_more.Result(kFallback), kFallback);
}

}  // namespace
}  // namespace lumwick
