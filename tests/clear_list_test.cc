#include "run/clear_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/system_platform.h"

namespace lumwick {
namespace {

using Lines = std::vector<std::string_view>;

TEST(SplitClearRecordTest, CutsLinesAtEveryKindOfLineEnd) {
  struct Case {
    std::string record;
    Lines lines;
  };
  // CRLF is one line end, but LF followed by CR is two, so "a\n\rb" has an empty line in the
  // middle. A line end at the very end opens no further line. A NUL ends the record: "ab" before
  // it counts, everything after it is dropped. Those two records need an explicit length, or the
  // string would stop at the NUL.
  const Case cases[] = {
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"", {}},
      {"\r\n", {""}},
      {std::string("\0a\r\nb", 5), {}},
      {std::string("ab\0c\r\nd", 7), {"ab"}},
      {" a \t\r\na\r\na", {" a \t", "a", "a"}},
  };
  // The lines are views into the record, which must therefore outlive them.
  for (const Case& c : cases) EXPECT_EQ(SplitClearRecord(c.record), c.lines) << c.record;
}

class ClearListTest : public ::testing::Test {
 protected:
  ClearList List(const std::string& record, const std::string& game_dir) {
    return ClearList(platform_, record, game_dir);
  }
  Platform& platform_ = testing::SystemPlatformIn(65001);
};

TEST_F(ClearListTest, EveryLineIsFoundWhereverItSorts) {
  // Lines that sort after the game directory's paths: with only the second entry on
  // prefixed, neither chart would be found.
  ClearList list = List("song\\b.bms\r\nsong\\a.bms\r\n", "C:\\BM98");
  EXPECT_TRUE(list.Contains("C:\\BM98\\song\\a.bms"));
  EXPECT_TRUE(list.Contains("C:\\BM98\\song\\b.bms"));
  EXPECT_FALSE(list.Contains("song\\a.bms"));
  EXPECT_FALSE(list.Contains("C:\\BM98\\song\\c.bms"));

  ClearList one = List("song\\a.bms", "C:\\BM98");
  EXPECT_TRUE(one.Contains("C:\\BM98\\song\\a.bms"));
}

TEST_F(ClearListTest, LettersMatchInAnyCaseButNothingElseIsForgiven) {
  ClearList list = List(
      "SONG\\A.BMS\r\nsong\\trailing.bms \r\nÄrger\\X.bms\r\n"
      "ｓｏｎｇ\\wide.bms\r\nsong\\a.bms\r\n",
      "/games/bm98");
  EXPECT_TRUE(list.Contains("/games/bm98\\song\\a.bms"));
  EXPECT_TRUE(list.Contains("/GAMES/BM98\\Song\\A.bms"));
  EXPECT_TRUE(list.Contains("/games/bm98\\ärger\\x.bms"));
  EXPECT_FALSE(list.Contains("/games/bm98\\song\\trailing.bms"));
  EXPECT_TRUE(list.Contains("/games/bm98\\song\\trailing.bms "));
  EXPECT_FALSE(list.Contains("/games/bm98\\song\\wide.bms"));  // width is not case
  EXPECT_TRUE(list.Contains("/games/bm98\\ＳＯＮＧ\\wide.bms"));
  EXPECT_FALSE(list.Contains("/games/bm98\\arger\\x.bms"));  // nor are accents
  EXPECT_FALSE(list.Contains("/games/bm98/song/a.bms"));     // nor separators
  EXPECT_EQ(list.size(), 5u);
}

TEST_F(ClearListTest, EmptyRecordClearsNothing) {
  ClearList list = List("", "/g");
  EXPECT_EQ(list.size(), 0u);
  EXPECT_FALSE(list.Contains("/g\\"));
  ClearList empty_line = List("\r\n", "/g");
  EXPECT_EQ(empty_line.size(), 1u);
  EXPECT_TRUE(empty_line.Contains("/g\\"));
}

TEST_F(ClearListTest, FindsEveryLineOfALargeShuffledList) {
  std::string record;
  for (int i = 0; i < 2000; ++i) {
    int n = (i * 7919) % 2000;  // a fixed shuffle
    record += "Pack" + std::to_string(n % 37) + "\\Song " + std::to_string(n) + ".BMS\r\n";
  }
  ClearList list = List(record, "/g");
  for (int n = 0; n < 2000; ++n) {
    std::string path = "/g\\pack" + std::to_string(n % 37) + "\\song " + std::to_string(n) + ".bms";
    ASSERT_TRUE(list.Contains(path)) << path;
    ASSERT_FALSE(list.Contains(path + "x")) << path;
  }
}

TEST_F(ClearListTest, UndecodableBytesNeverMakeDifferentTextsEqual) {
  ClearList list = List("a\xff.bms\r\n", "/g");
  EXPECT_TRUE(list.Contains("/g\\a\xff.bms"));
  EXPECT_TRUE(list.Contains("/g\\A\xff.BMS"));
  EXPECT_FALSE(list.Contains("/g\\a\xfe.bms"));
  EXPECT_FALSE(list.Contains("/g\\a\xef\xbf\xbd.bms"));  // U+FFFD itself
  EXPECT_FALSE(list.Contains("/g\\a.bms"));
}

TEST_F(ClearListTest, CopiesAndMovesAnswerAfterTheirSourceIsGone) {
  const std::string record = "Song\\B.bms\r\nsong\\a.bms\r\nGone.bms\r\n";
  auto source = std::make_unique<ClearList>(List(record, "/g"));
  auto moved_from = std::make_unique<ClearList>(List(record, "/g"));
  auto assigned_from = std::make_unique<ClearList>(List(record, "/g"));
  ClearList copied(*source);
  ClearList copy_assigned;
  copy_assigned = *source;
  ClearList moved(std::move(*moved_from));
  ClearList move_assigned;
  move_assigned = std::move(*assigned_from);
  source.reset();
  moved_from.reset();
  assigned_from.reset();

  for (ClearList* list : {&copied, &copy_assigned, &moved, &move_assigned}) {
    list->TrackMatches();
    EXPECT_TRUE(list->Contains("/g\\song\\a.bms"));
    EXPECT_TRUE(list->Contains("/g\\SONG\\b.BMS"));
    EXPECT_FALSE(list->Contains("/g\\song\\c.bms"));
    EXPECT_EQ(list->UnmatchedLines(record), Lines{"Gone.bms"});
  }
}

TEST(ClearListShiftJisTest, ShiftJisLinesMatchLowercasedPaths) {
  Platform& cp932 = testing::SystemPlatformIn(932);
  // "曲\ＳＯＮＧ.BMS" in Shift-JIS, matched by the walk's lowercased path.
  const std::string kyoku = "\x8B\xC8";
  const std::string song_wide_upper = "\x82\x72\x82\x6E\x82\x6D\x82\x66";
  const std::string song_wide_lower = "\x82\x93\x82\x8F\x82\x8E\x82\x87";
  ClearList list(cp932, kyoku + "\\" + song_wide_upper + ".BMS\r\n", "/g");
  EXPECT_TRUE(list.Contains("/g\\" + kyoku + "\\" + song_wide_lower + ".bms"));
  EXPECT_FALSE(list.Contains("/g\\" + kyoku + "\\song.bms"));
}

// Searches that go from folder to folder and back, as a walk's do, in both kinds of code page;
// among the Shift-JIS paths, folders whose last "\\" byte is a character's second byte (ソ is
// 83 5C) and a lone first byte before the separator.
TEST(ClearListFoldersTest, SearchesAnswerAlikeInEveryFolderAndOrder) {
  struct Search {
    std::string path;  // below "/g"
    bool cleared;
  };
  struct Case {
    int code_page;
    std::string record;
    std::vector<Search> searches;
  };
  const std::string so = "\x83\x5C";  // ソ
  const Case cases[] = {
      {65001,
       "Pack\\A.bms\r\nPack\\Sub\\b.bms\r\n\xC3\x84rger\\\xC3\x84.bms\r\nTop.bms\r\n",
       {{"pack\\a.bms", true},
        {"pack\\b.bms", false},
        {"pack\\sub\\b.bms", true},
        {"pack\\sub\\a.bms", false},
        {"pack\\a.bms", true},
        {"\xC3\xA4rger\\\xC3\xA4.bms", true},
        {"\xC3\xA4rger\\a.bms", false},
        {"top.bms", true},
        {"pack\\sub\\b.bms", true},
        {"\xC3\xA4rger\xE3\\\xC3\xA4.bms", false},
        {"pack\xE3\\a.bms", false}}},
      {932,
       so + "\\A.bms\r\nx\\" + so + ".bms\r\nx" + so + "b.bms\r\n" + so + "\\" + so + "\\C.bms\r\n",
       {{so + "\\a.bms", true},
        {"x\\" + so + ".bms", true},
        {"x\\" + so + "a.bms", false},
        {"x\x83\\b.bms", true},  // the same bytes as x, ソ, b.bms
        {so + "\\" + so + "\\c.bms", true},
        {so + "\\b.bms", false},
        {so + "\\a.bms", true},
        {"x\x83\\a.bms", false}}},
  };
  for (const Case& c : cases) {
    ClearList list(testing::SystemPlatformIn(c.code_page), c.record, "/g");
    for (const Search& search : c.searches) {
      EXPECT_EQ(list.Contains("/g\\" + search.path), search.cleared)
          << c.code_page << " " << search.path;
    }
  }
}

// Folder and name parts of every length up to a few words of eight bytes, below a folder of
// one letter, so that the last separator and the one before it fall at every place of a word
// and of two: each line is found in any letter case, and no path that cuts it at another
// place, or adds to its name, is.
TEST(ClearListFoldersTest, LinesOfEveryLengthAreCutAtTheirLastSeparator) {
  std::string record;
  for (int f = 0; f <= 19; ++f) {
    for (int n = 0; n <= 19; ++n) {
      record += "P\\" + std::string(f, 'F') + "\\" + std::string(n, 'N') + "\n";
    }
  }
  ClearList list(testing::SystemPlatformIn(65001), record, "/g");
  EXPECT_EQ(list.size(), 400u);
  for (int f = 0; f <= 19; ++f) {
    for (int n = 0; n <= 19; ++n) {
      const std::string folder = "/g\\p\\" + std::string(f, 'f'), name(n, 'n');
      EXPECT_TRUE(list.Contains(folder + "\\" + name)) << f << " " << n;
      EXPECT_FALSE(list.Contains(folder + "\\" + name + "x")) << f << " " << n;
      EXPECT_FALSE(list.Contains(folder + "\\f\\" + name)) << f << " " << n;
      EXPECT_FALSE(list.Contains(folder + name)) << f << " " << n;
      if (f > 0) {
        EXPECT_FALSE(list.Contains(folder.substr(0, folder.size() - 1) + "\\f" + name))
            << f << " " << n;
      }
    }
  }
}

// Folders that hold no line of their own but begin deeper ones, a line deeper than the list
// keeps every folder of, equal lines in other letter case, and a folder of many lines: each
// search answers as the lines say, whatever folder came before it.
TEST(ClearListFoldersTest, FoldersOfNoLinesAndOfManyAnswerAsTheLinesSay) {
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += "D" + std::to_string(i) + "\\";
  std::string record = "Pack\\Sub\\A.bms\r\npack\\sub\\a.BMS\r\nTop.bms\r\n" + deep + "X.bms\r\n";
  for (int i = 0; i < 300; ++i) record += "Many\\Chart " + std::to_string(i) + ".bms\r\n";
  std::string deep_lower;
  for (int i = 0; i < 70; ++i) deep_lower += "d" + std::to_string(i) + "\\";
  const std::vector<std::pair<std::string, bool>> searches = {
      {"pack\\a.bms", false},
      {"pack\\sub\\a.bms", true},
      {"pack\\sub.bms", false},
      {"pack\\sub\\sub\\a.bms", false},
      {"top.bms", true},
      {"other\\top.bms", false},
      {deep_lower + "x.bms", true},
      {deep_lower + "y.bms", false},
      {"d0\\x.bms", false},
      {"d0\\d1\\x.bms", false},
      {deep_lower.substr(0, deep_lower.size() - 4) + "x.bms", false},
      {"many\\chart 0.bms", true},
      {"many\\chart 299.bms", true},
      {"many\\chart 300.bms", false},
      {"many\\chart 29.bms", true},
      {"many\\chart.bms", false},
      {"pack\\sub\\a.bms", true},
  };
  ClearList list(testing::SystemPlatformIn(65001), record, "/g");
  EXPECT_EQ(list.size(), 304u);
  // Forwards, backwards, and each on its own after a search in another folder.
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t i = 0; i < searches.size(); ++i) {
      const auto& [path, cleared] = pass == 1 ? searches[searches.size() - 1 - i] : searches[i];
      if (pass == 2) list.Contains("/g\\elsewhere\\a.bms");
      EXPECT_EQ(list.Contains("/g\\" + path), cleared) << pass << " " << path;
    }
  }
  list.TrackMatches();
  list.Contains("/g\\PACK\\SUB\\A.BMS");
  for (int i = 0; i < 300; i += 2) list.Contains("/g\\many\\chart " + std::to_string(i) + ".bms");
  Lines unmatched = list.UnmatchedLines(record);
  ASSERT_EQ(unmatched.size(), 152u);
  EXPECT_EQ(unmatched[0], "Top.bms");
  EXPECT_EQ(unmatched[1], deep + "X.bms");
  EXPECT_EQ(unmatched[2], "Many\\Chart 1.bms");
}

}  // namespace
}  // namespace lumwick
