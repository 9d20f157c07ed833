#include "app/run_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/listing_texts.h"
#include "cli/cli.h"
#include "platform/system.h"
#include "support/fault_platform.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"
#include "support/titled_charts.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::Faults;
using testing::TempTree;

// The command line's output for the arguments, on the platform given.
std::string CliOutput(Platform& platform, std::vector<std::string> args) {
  std::ostringstream out, err;
  // A failed command is reported with its error text, but the helper still returns what was
  // printed, so the caller's comparison runs too.
  EXPECT_EQ(RunCli(platform, args, out, err), 0) << err.str();
  return out.str();
}

class RunListingTest : public ::testing::Test {
 protected:
  // With easy level 3 and hard level 12: a, d and f are disabled, e is restored, g stays
  // disabled, h cannot be restored (h.bms is there), n has no level line, o's level is out
  // of range; one line of the clear record names no chart.
  std::string MakeGame() {
    // The record uses backslashes and, for c, capitals, while the files have neither: c counts as
    // cleared only if both differences are bridged.
    tree_.Write("g/clear.dat", "song\\a.bms\r\nsong\\b.bms\r\nSONG\\C.BMS\r\ngone\\x.bms\r\n");
    tree_.Write("g/song/a.bms", Chart("#PLAYLEVEL 3"));
    tree_.Write("g/song/b.bms", Chart("#PLAYLEVEL 5"));
    // Level 12 meets the hard limit, but that rule takes uncleared charts only, so c stays enabled
    // while d, at the same level and uncleared, is disabled.
    tree_.Write("g/song/c.bms", Chart("#PLAYLEVEL 12"));
    tree_.Write("g/song/d.bms", Chart("#PLAYLEVEL 12"));
    // Level 1 is below the easy limit, but that rule takes cleared charts only. No rule holds e
    // back, so it is restored.
    tree_.Write("g/song/e.$$$", Chart("#PLAYLEVEL 1"));
    tree_.Write("g/song/f.bms", Chart("#PLAYLEVEL 16"));
    tree_.Write("g/song/g.$$$", Chart("#PLAYLEVEL 16"));
    tree_.Write("g/song/h.$$$", Chart("#PLAYLEVEL 2"));
    tree_.Write("g/song/h.bms", Chart("#PLAYLEVEL 2"));
    tree_.Write("g/song/n.bms", "#TITLE none\r\n");
    tree_.Write("g/song/o.bms", Chart("#PLAYLEVEL 20"));
    return tree_.Path("g");
  }

  std::shared_ptr<const RunListing> Preview(const std::string& dir, const char* easy = "3",
                                            const char* hard = "12") {
    // The final argument makes this a dry run, so the tree can be used again afterwards. The
    // levels are passed as text, as they would come from the window's boxes.
    ListingJob job(platform_, {platform_.FromUtf8(dir), easy, hard}, true);
    job.Perform();
    EXPECT_EQ(job.result().kind, RunResult::Kind::kDone) << job.result().message;
    // The job ends with this function; the shared pointer keeps the listing alive for the views
    // built on it.
    return job.listing();
  }

  // The view's cells of one column, row by row.
  static std::vector<std::string> Column(const ListingView& view, ListColumn column) {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < view.RowCount(); ++row) {
      cells.push_back(view.Cell(row, static_cast<int>(column)));
    }
    return cells;
  }

  TempTree tree_;
  Platform& platform_ = testing::SystemPlatformIn(65001);
};

TEST_F(RunListingTest, FiltersPickTheirCharts) {
  ListingView view(Preview(MakeGame()));
  // Sorted by path because the order in which the walk meets the files is not fixed by the test.
  // The order must also hold through each change of filter below.
  view.SortBy(static_cast<int>(ListColumn::kPath), false);
  using Paths = std::vector<std::string>;
  // Hidden and visible split the full list between them: 5 and 6 rows make the 11 of kAll. The two
  // files named h are separate charts, one on each side.
  const struct {
    ListFilter filter;
    Paths paths;
  } cases[] = {
      // The default: what changes, and the rename that would be refused.
      {ListFilter::kChanged,
       {"song/a.bms", "song/d.bms", "song/e.$$$", "song/f.bms", "song/h.$$$"}},
      {ListFilter::kHiddenAfter,
       {"song/a.bms", "song/d.bms", "song/f.bms", "song/g.$$$", "song/h.$$$"}},
      {ListFilter::kVisibleAfter,
       {"song/b.bms", "song/c.bms", "song/e.$$$", "song/h.bms", "song/n.bms", "song/o.bms"}},
      {ListFilter::kUnreadOrNoLevel, {"song/h.$$$", "song/n.bms", "song/o.bms"}},
      {ListFilter::kAll,
       {"song/a.bms", "song/b.bms", "song/c.bms", "song/d.bms", "song/e.$$$", "song/f.bms",
        "song/g.$$$", "song/h.$$$", "song/h.bms", "song/n.bms", "song/o.bms"}},
  };
  // Read before the first SetFilter call, so this checks the filter a new view starts with.
  EXPECT_EQ(view.filter(), ListFilter::kChanged);
  for (const auto& c : cases) {
    view.SetFilter(c.filter);
    EXPECT_EQ(Column(view, ListColumn::kPath), c.paths) << static_cast<int>(c.filter);
    EXPECT_EQ(view.ColumnCount(), kListColumnCount);
  }
  // This filter shows lines of the clear record instead of charts, so the columns shrink to one
  // and the text keeps the record's own backslash.
  view.SetFilter(ListFilter::kUnmatched);
  ASSERT_EQ(view.ColumnCount(), 1);
  ASSERT_EQ(view.RowCount(), 1u);
  EXPECT_EQ(view.Cell(0, 0), "gone\\x.bms");
}

TEST_F(RunListingTest, RowsTellWhatBecameOfEachChart) {
  ListingView view(Preview(MakeGame()));
  view.SetFilter(ListFilter::kAll);
  view.SortBy(static_cast<int>(ListColumn::kPath), false);
  // Path, level, cleared, before, after, rule (what the run does to the chart, then why),
  // and why its rename was refused.
  const ListColumn kShown[] = {ListColumn::kPath,   ListColumn::kLevel, ListColumn::kCleared,
                               ListColumn::kBefore, ListColumn::kAfter, ListColumn::kRule,
                               ListColumn::kRefused};
  const std::string name_taken = "同じ名前のファイルがすでにあります";
  const std::vector<std::vector<std::string>> rows = {
      {"song/a.bms", "3", "済", "有効", "無効", "無効にする (攻略済み・☆以下)", ""},
      {"song/b.bms", "5", "済", "有効", "有効", "そのまま", ""},
      {"song/c.bms", "12", "済", "有効", "有効", "そのまま", ""},
      {"song/d.bms", "12", "未", "有効", "無効", "無効にする (未攻略・☆以上)", ""},
      {"song/e.$$$", "1", "未", "無効", "有効", "元に戻す", ""},
      {"song/f.bms", "16", "未", "有効", "無効", "無効にする (未攻略・☆以上)", ""},
      {"song/g.$$$", "16", "未", "無効", "無効", "無効のまま (未攻略・☆以上)", ""},
      {"song/h.$$$", "", "", "無効", "無効", "元に戻せない", name_taken},
      {"song/h.bms", "2", "未", "有効", "有効", "そのまま", ""},
      {"song/n.bms", "", "", "有効", "有効", "そのまま (レベル行なし)", ""},
      {"song/o.bms", "20", "", "有効", "有効", "そのまま (レベルが範囲外)", ""},
  };
  ASSERT_EQ(view.RowCount(), rows.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    std::vector<std::string> cells;
    for (ListColumn column : kShown) cells.push_back(view.Cell(row, static_cast<int>(column)));
    EXPECT_EQ(cells, rows[row]);
  }
}

// What the run does, from the state it finds a chart in to the one it leaves it in, by
// whether its rule hides it.
TEST(ChartActionTest, EachStateChangeHasItsOwnName) {
  const struct {
    ListedRule rule;
    bool before, after;
    ChartAction action;
  } cases[] = {
      {ListedRule::kKept, false, false, ChartAction::kKept},
      {ListedRule::kKept, true, false, ChartAction::kRestored},
      {ListedRule::kNotRead, true, true, ChartAction::kRestoreRefused},
      {ListedRule::kNoLevelLine, true, false, ChartAction::kRestored},
      {ListedRule::kLevelOutOfRange, false, false, ChartAction::kKept},
      {ListedRule::kClearedAtOrBelowEasy, false, true, ChartAction::kHidden},
      {ListedRule::kUnclearedAtOrAboveHard, true, true, ChartAction::kKeptHidden},
      {ListedRule::kClearedAtOrBelowEasy, false, false, ChartAction::kHideRefused},
      {ListedRule::kUnclearedAtOrAboveHard, true, false, ChartAction::kHideRefused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChartActionOf(c.rule, c.before, c.after), c.action)
        << static_cast<int>(c.rule) << c.before << c.after;
  }
  // Only a chart whose state stays as it is, is named as kept.
  EXPECT_EQ(listing_texts::RuleText(ChartAction::kRestored, ListedRule::kKept), "元に戻す");
  EXPECT_EQ(listing_texts::RuleText(ChartAction::kKept, ListedRule::kKept), "そのまま");
  EXPECT_EQ(listing_texts::RuleText(ChartAction::kHideRefused, ListedRule::kClearedAtOrBelowEasy),
            "無効にできない (攻略済み・☆以下)");
}

// The reasons the run words itself read in the window's language; the export keeps the
// command line's words.
TEST_F(RunListingTest, RefusalsReadInJapaneseAndTheExportKeepsTheCommandLinesWords) {
  for (std::string_view reason :
       {std::string_view(kReasonNameTaken), std::string_view(kReasonNameTakenLetterCaseAside),
        std::string_view(kReasonLetterCaseKept), std::string_view(kReasonRestoreNameTaken),
        std::string_view(kReasonLinkItself), std::string_view(kReasonNotEmpty)}) {
    const std::string_view words = listing_texts::RefusalText(reason);
    EXPECT_NE(words, reason);
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](char c) { return c & 0x80; })) << reason;
  }
  // What the system says stands as it said it.
  EXPECT_EQ(listing_texts::RefusalText("Permission denied"), "Permission denied");
  ListingView view(Preview(MakeGame()));
  std::ostringstream exported;
  view.Export(ListFormat::kTsv, exported);
  EXPECT_NE(exported.str().find(kReasonNameTaken), std::string::npos) << exported.str();
  EXPECT_NE(exported.str().find("\tnot-read\t"), std::string::npos) << exported.str();
}

TEST_F(RunListingTest, AChartWhoseLinesEndInLfOnlyIsToldSoAndTheExportNotesIt) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/lf.bms", "#TITLE lf\n#PLAYLEVEL 3\n");
  tree_.Write("g/none.bms", "#TITLE none\r\n");
  ListingView view(Preview(tree_.Path("g")));
  view.SetFilter(ListFilter::kAll);
  view.SortBy(static_cast<int>(ListColumn::kPath), false);
  EXPECT_EQ(Column(view, ListColumn::kRule),
            (std::vector<std::string>{"そのまま (改行が LF のみ)", "そのまま (レベル行なし)"}));
  std::ostringstream exported;
  view.Export(ListFormat::kJson, exported);
  EXPECT_NE(exported.str().find("\"level_note\":\"lines end in LF only\""), std::string::npos)
      << exported.str();
}

TEST_F(RunListingTest, SearchNarrowsByPathInEitherCase) {
  tree_.Write("g/clear.dat", "Alpha\\One.bms\r\n");
  tree_.Write("g/Alpha/One.bms", Chart("#PLAYLEVEL 1"));
  tree_.Write("g/Alpha/two.bms", Chart("#PLAYLEVEL 2"));
  tree_.Write("g/beta/ONE.bms", Chart("#PLAYLEVEL 3"));
  tree_.Write("g/ベータ/one.bms", Chart("#PLAYLEVEL 4"));
  // With limits of -1 and 17 no rule reaches levels 1 to 4, so nothing changes. The default filter
  // would show no rows, hence kAll on the next line.
  ListingView view(Preview(tree_.Path("g"), "-1", "17"));
  view.SetFilter(ListFilter::kAll);
  view.SortBy(static_cast<int>(ListColumn::kPath), false);
  using Paths = std::vector<std::string>;
  const struct {
    const char* search;
    Paths paths;
  } cases[] = {
      {"", {"Alpha/One.bms", "Alpha/two.bms", "beta/ONE.bms", "ベータ/one.bms"}},
      {"one", {"Alpha/One.bms", "beta/ONE.bms", "ベータ/one.bms"}},
      {"ALPHA/", {"Alpha/One.bms", "Alpha/two.bms"}},
      {"ベー", {"ベータ/one.bms"}},
      {"a/o", {"Alpha/One.bms", "beta/ONE.bms"}},
      {"three", {}},
  };
  for (const auto& c : cases) {
    // Each search replaces the one before. "a/o" shows that the whole relative path is searched,
    // across the separator: it fits the end of "Alpha" or "beta" and the start of "One", but not
    // "ベータ/one".
    view.SetSearch(c.search);
    EXPECT_EQ(Column(view, ListColumn::kPath), c.paths) << c.search;
  }
  // The search stays through a change of filter.
  view.SetSearch("one");
  view.SetFilter(ListFilter::kUnreadOrNoLevel);
  // None of these charts lacks a level, so the filter empties the view. Coming back to kAll gives
  // 3 rows and not 4, which shows that "one" still applies.
  EXPECT_EQ(view.RowCount(), 0u);
  view.SetFilter(ListFilter::kAll);
  EXPECT_EQ(view.RowCount(), 3u);
}

TEST_F(RunListingTest, SortingIsStableInBothDirections) {
  std::shared_ptr<const RunListing> listing = Preview(MakeGame());
  ListingView view(listing);
  view.SetFilter(ListFilter::kAll);
  // The walk's order, to tell ties apart by.
  const std::vector<std::string> walk = Column(view, ListColumn::kPath);
  std::map<std::string, std::size_t> walk_index;
  for (std::size_t i = 0; i < walk.size(); ++i) walk_index[walk[i]] = i;
  for (int column = 0; column < kListColumnCount; ++column) {
    for (bool descending : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "column " << column << (descending ? " down" : " up"));
      view.SortBy(column, descending);
      ASSERT_EQ(view.RowCount(), walk.size());
      const std::vector<std::string> paths = Column(view, ListColumn::kPath);
      const std::vector<std::string> cells = Column(view, static_cast<ListColumn>(column));
      // By title, artist or genre, the title and the level order what the text leaves tied.
      const std::vector<std::string> levels = Column(view, ListColumn::kLevel);
      const std::vector<std::string> titles = Column(view, ListColumn::kTitle);
      const bool by_song = column == static_cast<int>(ListColumn::kTitle) ||
                           column == static_cast<int>(ListColumn::kArtist) ||
                           column == static_cast<int>(ListColumn::kGenre);
      for (std::size_t row = 1; row < paths.size(); ++row) {
        if (cells[row] == cells[row - 1] &&
            (!by_song || (levels[row] == levels[row - 1] && titles[row] == titles[row - 1]))) {
          EXPECT_LT(walk_index[paths[row - 1]], walk_index[paths[row]]) << paths[row];
        }
      }
    }
  }
  // Numbers as numbers, charts without a level first.
  view.SortBy(static_cast<int>(ListColumn::kLevel), false);
  EXPECT_EQ(Column(view, ListColumn::kLevel),
            (std::vector<std::string>{"", "", "1", "2", "3", "5", "12", "12", "16", "16", "20"}));
  view.SortBy(static_cast<int>(ListColumn::kLevel), true);
  EXPECT_EQ(Column(view, ListColumn::kLevel),
            (std::vector<std::string>{"20", "16", "16", "12", "12", "5", "3", "2", "1", "", ""}));
  // Back to the walk's order.
  view.SortBy(-1, false);
  EXPECT_EQ(Column(view, ListColumn::kPath), walk);
}

TEST_F(RunListingTest, TheLevelTableIsTheReportsWithTheDisabledChartsBefore) {
  const std::string game = MakeGame();
  ListingView view(Preview(game));
  // After the run: the report the command line prints for the same dry run.
  std::string table = "Level\tSum\tCleared\tDisabled\r\n";
  for (int row = 0; row < kLevelCount; ++row) {
    table += view.LevelCell(row, 0) + '\t' + view.LevelCell(row, 1) + '\t' +
             view.LevelCell(row, 2) + '\t' + view.LevelCell(row, 4) + "\r\n";
  }
  EXPECT_EQ(table, CliOutput(platform_, {"--dry-run", "--easy", "3", "--hard", "12", game}));
  // Before it: e (level 1) and g (level 16); h was not read, so it has no level.
  for (int row = 0; row < kLevelCount; ++row) {
    EXPECT_EQ(view.LevelCell(row, 3), row == 1 || row == 16 ? "1" : "0") << row;
  }
  // The totals.
  const int total = ListingView::kLevelTableLevels - 1;
  EXPECT_EQ(view.LevelCell(total, 1), "8");
  EXPECT_EQ(view.LevelCell(total, 2), "3");
  EXPECT_EQ(view.LevelCell(total, 3), "2");
  EXPECT_EQ(view.LevelCell(total, 4), "4");
  EXPECT_EQ(view.listing().disabled_before(), 3u);  // with h
}

// The unmatched lines of a clear record that its first bytes show saved as other text than
// the bytes the game reads have words above them that say why, in a preview and after a run.
TEST_F(RunListingTest, TellsAboveTheUnmatchedLinesWhatTheClearRecordsFirstBytesSay) {
  struct Case {
    std::string record;
    std::string_view notice;
  };
  const Case cases[] = {
      {"a.bms\r\n", ""},
      {"\xEF\xBB\xBF"
       "a.bms\r\n",
       "clear.dat の先頭に UTF-8 の BOM があります。ゲームと同じくバイト列のまま読むため、1 行目は"
       "譜面に該当しません。"},
      {std::string("\xFF\xFE"
                   "a\0.\0",
                   6),
       "clear.dat は UTF-16 (リトルエンディアン) で保存されています。ゲームと同じくバイト列のまま"
       "読むため、どの行も譜面に該当しません。"},
      {std::string("\xFE\xFF\0a\0.", 6),
       "clear.dat は UTF-16 (ビッグエンディアン) で保存されています。ゲームと同じくバイト列のまま"
       "読むため、どの行も譜面に該当しません。"},
  };
  int game = 0;
  for (const Case& c : cases) {
    const std::string g = "g" + std::to_string(game++);
    SCOPED_TRACE(g);
    tree_.Write(g + "/clear.dat", c.record);
    tree_.Write(g + "/a.bms", Chart("#PLAYLEVEL 3"));
    for (bool dry_run : {true, false}) {
      ListingJob job(platform_, {platform_.FromUtf8(tree_.Path(g)), "3", "17"}, dry_run);
      job.Perform();
      ASSERT_NE(job.listing(), nullptr);
      ListingView view(job.listing());
      EXPECT_EQ(view.Notice(), "");  // the charts show
      view.SetFilter(ListFilter::kUnmatched);
      EXPECT_EQ(view.Notice(), c.notice);
      view.SetFilter(ListFilter::kAll);
      EXPECT_EQ(view.Notice(), "");
    }
  }
}

// The window's export and the command line's dry-run list, in each format and in a code
// page that holds every name and one that does not.
TEST_F(RunListingTest, ExportIsTheCommandLinesDryRunListByteForByte) {
  const std::string game = MakeGame();
  tree_.Write("g/über/ä.bms", Chart("#PLAYLEVEL 16"));  // no name of it in code page 932
#ifndef _WIN32
  // Windows does not allow a tab or a double quote in a file name, so this chart exists only on
  // other systems.
  tree_.Write("g/tab\tand \"quote\"/x.bms", Chart("#PLAYLEVEL 4"));  // escaped in both formats
#endif
  for (int code_page : {65001, 932}) {
    Platform& platform = testing::SystemPlatformIn(code_page);
    // The job takes its directory in the platform's code page, so the path is converted anew for
    // each one.
    ListingJob job(platform, {platform.FromUtf8(game), "3", "12"}, true);
    job.Perform();
    ASSERT_EQ(job.result().kind, RunResult::Kind::kDone);
    ListingView view(job.listing());
    view.SetFilter(ListFilter::kAll);
    for (const char* format : {"tsv", "json"}) {
      SCOPED_TRACE(::testing::Message() << code_page << " " << format);
      const ListFormat list_format = format[0] == 't' ? ListFormat::kTsv : ListFormat::kJson;
      std::ostringstream charts;
      // The view is deliberately left unsorted: the rows have to come in the walk's order to equal
      // the command line's list.
      view.Export(list_format, charts);
      const std::vector<std::string> args = {
          "--dry-run", "--easy", "3", "--hard", "12", std::string("--list=") + format, game};
      EXPECT_EQ(charts.str(), CliOutput(platform, args));
      // The unmatched lines follow the charts in the command line's list.
      view.SetFilter(ListFilter::kUnmatched);
      std::ostringstream lines;
      view.Export(list_format, lines);
      // Set back for the next format, whose first export must show the charts again.
      view.SetFilter(ListFilter::kAll);
      std::string unmatched = lines.str();
      // A TSV export starts with a header line, which the charts' export already has, so it is cut
      // off before the two are joined. JSON lines have no header.
      if (list_format == ListFormat::kTsv) unmatched.erase(0, unmatched.find('\n') + 1);
      std::vector<std::string> with_unmatched = args;
      // Put in front because the game directory is the last argument and the options come before
      // it.
      with_unmatched.insert(with_unmatched.begin(), "--unmatched");
      EXPECT_EQ(charts.str() + unmatched, CliOutput(platform, with_unmatched));
    }
  }
}

TEST_F(RunListingTest, ExportWritesTheRowsShownInTheirOrder) {
  const std::string game = MakeGame();
  ListingView view(Preview(game));
  view.SetSearch("D.BMS");
  view.SetFilter(ListFilter::kAll);
  std::ostringstream out;
  view.Export(ListFormat::kTsv, out);
  EXPECT_EQ(
      out.str(),
      "kind\tpath\tlevel\tcleared\tbefore\tafter\trule\trefused\tnew_name\tlevel_note\ttitle\t"
      "subtitle\tartist\tgenre\n"
      "chart\tsong/d.bms\t12\tno\tenabled\tdisabled\tuncleared-at-or-above-hard\t\td.$$$"
      "\t\ttest\t\t\ttest\n");
  // Into a file, as the command line writes one.
  view.SetSearch("");
  view.SortBy(static_cast<int>(ListColumn::kPath), true);
  const std::string file = tree_.Path("list.jsonl");
  EXPECT_EQ(view.ExportToFile(ListFormat::kJson, file), "");
  std::ostringstream expected;
  view.Export(ListFormat::kJson, expected);
  EXPECT_EQ(tree_.Read("list.jsonl"), expected.str());
  EXPECT_EQ(expected.str().substr(0, 30), "{\"kind\":\"chart\",\"path\":\"song/o");
  EXPECT_NE(view.ExportToFile(ListFormat::kJson, tree_.Path("nowhere/list.jsonl")), "");
}

// An export never takes the place of the game's own files, however its path or the game
// directory is written: the reason names the file, and nothing is written.
TEST_F(RunListingTest, AnExportIntoTheGameDirectoryIsRefusedAndWritesNothing) {
  MakeGame();
  tree_.MakeDir("out");
#ifndef _WIN32
  tree_.Symlink(tree_.Path("g"), "out/game_link");
  tree_.Symlink(tree_.Path("g/clear.dat"), "out/clear_link.tsv");
#endif
  // The run's game directory typed in other letter case, as the platform finds it.
  ListingJob job(platform_, {platform_.FromUtf8(tree_.Path("G")), "3", "12"}, true);
  job.Perform();
  ASSERT_EQ(job.result().kind, RunResult::Kind::kDone) << job.result().message;
  ListingView view(job.listing());
  view.SetFilter(ListFilter::kAll);
  const auto before = tree_.Snapshot();
  const std::vector<std::string> kInside = {
      "g/clear.dat",
      "g/song/a.bms",
      "g/song/../clear.dat",
      "g/new/list.tsv",  // in a folder to be made
#ifndef _WIN32
      "out/game_link/clear.dat",
      "out/clear_link.tsv",
#endif
  };
  for (const std::string& file : kInside) {
    const std::string path = tree_.Path(file);
    EXPECT_EQ(view.RefusalOf(path), path + listing_texts::kInsideTheGameDirectory);
    EXPECT_EQ(view.ExportToFile(ListFormat::kTsv, path),
              path + listing_texts::kInsideTheGameDirectory);
    EXPECT_EQ(tree_.Snapshot(), before) << file;
  }
  // Outside it, the list is written.
  EXPECT_EQ(view.RefusalOf(tree_.Path("out/list.tsv")), "");
  EXPECT_EQ(view.ExportToFile(ListFormat::kTsv, tree_.Path("out/list.tsv")), "");
  std::ostringstream expected;
  view.Export(ListFormat::kTsv, expected);
  EXPECT_EQ(tree_.Read("out/list.tsv"), expected.str());
}

// Whole paths, as the system writes them, for a file manager or a shell: the game directory
// as it was given (either separator the run takes, one at its end or none), then the names.
TEST_F(RunListingTest, SelectedPathsAreCopiedWholeOnePerLine) {
  const std::string game = MakeGame();
  const char separator = platform_.PathSeparator();
  const char other = separator == '/' ? '\\' : '/';
  const std::size_t last = game.rfind(separator);
  const std::size_t rows[] = {0, 2};
  for (const std::string& given : {game, game + separator, game + other,
                                   game.substr(0, last) + other + game.substr(last + 1)}) {
    SCOPED_TRACE(given);
    ListingView view(Preview(given));
    view.SortBy(static_cast<int>(ListColumn::kPath), false);
    EXPECT_EQ(view.PathsOf(rows, "\r\n"),
              tree_.Path("g/song/a.bms") + "\r\n" + tree_.Path("g/song/e.$$$") + "\r\n");
  }
}

// A name that holds a line break or a tab shows it escaped, as the command line's TSV list
// does, and its path is copied on one line; other names stay as they are.
TEST_F(RunListingTest, ANameWithALineBreakShowsItEscapedAndCopiesOnOneLine) {
  if (platform_.PathSeparator() == '\\') {
    GTEST_SKIP() << "Windows keeps no line break or tab in a name";
  }
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/li\nne\r.bms", Chart("#PLAYLEVEL 1"));
  tree_.Write("g/plain.bms", Chart("#PLAYLEVEL 1"));
  tree_.Write("g/ta\tb/c.bms", Chart("#PLAYLEVEL 1"));
  ListingView view(Preview(tree_.Path("g")));
  view.SetFilter(ListFilter::kAll);
  view.SortBy(static_cast<int>(ListColumn::kPath), false);
  EXPECT_EQ(Column(view, ListColumn::kPath),
            (std::vector<std::string>{"li\\nne\\r.bms", "plain.bms", "ta\\tb/c.bms"}));
  const std::size_t rows[] = {0, 1, 2};
  const std::string game = tree_.Path("g") + "/";
  EXPECT_EQ(view.PathsOf(rows, "\n"),
            game + "li\\nne\\r.bms\n" + game + "plain.bms\n" + game + "ta\\tb/c.bms\n");
  // The export keeps the command line's list.
  std::ostringstream exported;
  view.Export(ListFormat::kTsv, exported);
  EXPECT_NE(exported.str().find("\tli\\nne\\r.bms\t"), std::string::npos) << exported.str();
  // ShownPath escapes the backslash too, in a name it escapes.
  EXPECT_EQ(ShownPath("a\\b/c\nd\\e/f", '/'), "a\\b/c\\nd\\\\e/f");
}

// What the charts' headers say, in a code page that holds every name and in one whose
// names are double-byte.
class TitledListingTest : public ::testing::TestWithParam<int> {
 protected:
  Platform& platform() { return testing::SystemPlatformIn(GetParam()); }
  static std::vector<std::string> Column(const ListingView& view, ListColumn column) {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < view.RowCount(); ++row) {
      cells.push_back(view.Cell(row, static_cast<int>(column)));
    }
    return cells;
  }
  // The charts' file names (their paths' last names), row by row.
  static std::vector<std::string> Names(const ListingView& view) {
    std::vector<std::string> names;
    for (const std::string& path : Column(view, ListColumn::kPath)) {
      names.push_back(path.substr(path.rfind('/') + 1));
    }
    return names;
  }
  ListingView View() {
    ListingView view(testing::ListingOf(platform(), testing::TitledCharts()));
    view.SetFilter(ListFilter::kAll);
    return view;
  }
};
INSTANTIATE_TEST_SUITE_P(CodePages, TitledListingTest, ::testing::Values(65001, 932));

TEST_P(TitledListingTest, RowsShowTheTitleWithItsSubtitleTheArtistAndTheGenre) {
  ListingView view = View();
  using Cells = std::vector<std::string>;
  EXPECT_EQ(Column(view, ListColumn::kTitle),
            (Cells{"星の夜 [ANOTHER B]", "Blue Rain", "星の夜 [NORMAL]", "", "星の夜",
                   "星の夜 [HYPER]", "", "Blue Rain -light-", "星の夜 [ANOTHER]", "(remix)"}));
  EXPECT_EQ(Column(view, ListColumn::kArtist),
            (Cells{"Sato feat. Miku", "Kaze", "Sato feat. Miku", "", "別の人", "Sato feat. Miku",
                   "", "Kaze", "Sato feat. Miku", ""}));
  EXPECT_EQ(Column(view, ListColumn::kGenre), (Cells{"TRANCE", "Drum'n'Bass", "TRANCE", "", "POP",
                                                     "TRANCE", "", "Drum'n'Bass", "TRANCE", ""}));
  // The path and the level as without titles.
  EXPECT_EQ(Column(view, ListColumn::kPath)[1], "Pack/青い雨/7key.bms");
  EXPECT_EQ(Column(view, ListColumn::kLevel)[1], "5");
  EXPECT_EQ(view.ColumnTitle(static_cast<int>(ListColumn::kTitle)), "曲名");
  EXPECT_EQ(view.ColumnTitle(static_cast<int>(ListColumn::kArtist)), "アーティスト");
  EXPECT_EQ(view.ColumnTitle(static_cast<int>(ListColumn::kGenre)), "ジャンル");
}

// The list a window writes is the run's: each chart's titles as its event told them, none
// where the header was not read, an empty text apart from a missing one.
TEST_P(TitledListingTest, WrittenChartsCarryTheirTitlesAsTheRunToldThem) {
  class Recorded : public ChartList {
   public:
    void Chart(const ChartEvent& event) override {
      paths.emplace_back(event.relative_path);
      titles.push_back(event.titles ? std::optional<ChartTitles>(*event.titles) : std::nullopt);
    }
    void Unmatched(std::string_view) override {}
    std::vector<std::string> paths;
    std::vector<std::optional<ChartTitles>> titles;
  };
  const std::vector<testing::TitledChart> charts = testing::TitledCharts();
  std::shared_ptr<const RunListing> listing = testing::ListingOf(platform(), charts);
  Recorded recorded;
  for (std::size_t chart = 0; chart < listing->size(); ++chart) {
    listing->WriteChart(chart, recorded);
  }
  ASSERT_EQ(recorded.titles.size(), charts.size());
  for (std::size_t chart = 0; chart < charts.size(); ++chart) {
    SCOPED_TRACE(charts[chart].path);
    EXPECT_EQ(recorded.paths[chart], platform().FromUtf8(charts[chart].path));
    const std::optional<ChartTitles>& told = charts[chart].titles;
    const std::optional<ChartTitles>& written = recorded.titles[chart];
    ASSERT_EQ(written.has_value(), told.has_value());
    if (!told) continue;
    EXPECT_EQ(written->title, told->title);
    EXPECT_EQ(written->subtitle, told->subtitle);
    EXPECT_EQ(written->artist, told->artist);
    EXPECT_EQ(written->genre, told->genre);
  }
}

TEST_P(TitledListingTest, SearchFindsAChartByTitleOrArtistAsByPath) {
  ListingView view = View();
  using Files = std::vector<std::string>;
  const struct {
    const char* search;
    Files names;
  } cases[] = {
      {"星の", {"another_b.bms", "normal.bms", "x.bms", "hyper.bms", "another.bms"}},
      {"RAIN", {"7key.bms", "light.bms"}},                                         // the title
      {"[hyper]", {"hyper.bms"}},                                                  // the subtitle
      {"夜 [h", {"hyper.bms"}},                                                    // both
      {"sato FEAT", {"another_b.bms", "normal.bms", "hyper.bms", "another.bms"}},  // the artist
      {"別の", {"x.bms"}},
      {"青い", {"7key.bms", "light.bms"}},  // the path
      {"hoshi/a", {"another_b.bms", "another.bms"}},
      {"remix", {"s.bms"}},
      {"nobody", {}},
  };
  for (const auto& c : cases) {
    view.SetSearch(c.search);
    EXPECT_EQ(Names(view), c.names) << c.search;
  }
}

TEST_P(TitledListingTest, SortingByTitleKeepsASongsChartsTogetherByLevel) {
  ListingView view = View();
  using Files = std::vector<std::string>;
  const struct {
    ListColumn column;
    bool descending;
    Files names;
  } cases[] = {
      // No title first (by folder); a song's charts by level, a tie in walk order; the song
      // of the same title in another folder apart.
      {ListColumn::kTitle,
       false,
       {"e.bms", "n.bms", "s.bms", "light.bms", "7key.bms", "x.bms", "normal.bms", "hyper.bms",
        "another_b.bms", "another.bms"}},
      {ListColumn::kTitle,
       true,
       {"another_b.bms", "another.bms", "hyper.bms", "normal.bms", "x.bms", "7key.bms", "light.bms",
        "s.bms", "n.bms", "e.bms"}},
      // By artist, then as by title.
      {ListColumn::kArtist,
       false,
       {"e.bms", "n.bms", "s.bms", "light.bms", "7key.bms", "normal.bms", "hyper.bms",
        "another_b.bms", "another.bms", "x.bms"}},
      {ListColumn::kGenre,
       false,
       {"e.bms", "n.bms", "s.bms", "light.bms", "7key.bms", "x.bms", "normal.bms", "hyper.bms",
        "another_b.bms", "another.bms"}},
  };
  for (const auto& c : cases) {
    view.SortBy(static_cast<int>(c.column), c.descending);
    EXPECT_EQ(Names(view), c.names) << static_cast<int>(c.column) << c.descending;
  }
  // The search and the filter keep the order.
  view.SortBy(static_cast<int>(ListColumn::kTitle), false);
  view.SetSearch("sato");
  EXPECT_EQ(Names(view), (Files{"normal.bms", "hyper.bms", "another_b.bms", "another.bms"}));
}

// A job whose platform cancels it as the walk comes to its third chart.
class CancelledJob {
 public:
  // The hook given to the platform captures this object before job_ is constructed. That works
  // because it runs only once the job is performed, but the object must not be copied or moved.
  CancelledJob(Platform& real, const std::string& dir, bool dry_run)
      : platform_(real, CancelAtThirdChart()), job_(platform_, {dir, "3", "12"}, dry_run) {}
  ListingJob& job() { return job_; }

 private:
  Faults CancelAtThirdChart() {
    Faults faults;
    faults.before_open = [this](const DirEntry&) {
      // Compared with ==, so the cancel is sent once, however many charts are opened later.
      if (++opened_ == 3) job_.Cancel();
    };
    return faults;
  }
  int opened_ = 0;
  testing::FaultPlatform platform_;
  // Declared after platform_, which it is constructed from; it is therefore also destroyed first.
  ListingJob job_;
};

TEST_F(RunListingTest, ACancelledPreviewListsNothingAndChangesNothing) {
  for (int i = 0; i < 6; ++i) {
    // Level 16 against a hard limit of 12, with an empty clear record: every chart is one the run
    // would disable, so it does not matter which three the walk meets first.
    tree_.Write("g/p/" + std::to_string(i) + ".bms", Chart("#PLAYLEVEL 16"));
  }
  tree_.Write("g/clear.dat", "");
  const auto before = tree_.Snapshot();
  CancelledJob cancelled(platform_, tree_.Path("g"), true);
  cancelled.job().Perform();
  EXPECT_EQ(cancelled.job().result().kind, RunResult::Kind::kAborted);
  EXPECT_EQ(cancelled.job().listing(), nullptr);
  // The chart being opened when the cancel came is counted, so it is 3 and not 2.
  EXPECT_EQ(cancelled.job().charts_seen(), 3);
  // Compares the tree with the snapshot taken before the job, so a stray rename or a new file
  // would show.
  EXPECT_EQ(tree_.Snapshot(), before);
}

TEST_F(RunListingTest, ACancelledRunListsWhatItRenamedUntilThen) {
  for (int i = 0; i < 6; ++i) {
    tree_.Write("g/p/" + std::to_string(i) + ".bms", Chart("#PLAYLEVEL 16"));
  }
  tree_.Write("g/clear.dat", "");
  CancelledJob cancelled(platform_, tree_.Path("g"), false);
  cancelled.job().Perform();
  EXPECT_EQ(cancelled.job().result().kind, RunResult::Kind::kAborted);
  std::shared_ptr<const RunListing> listing = cancelled.job().listing();
  ASSERT_NE(listing, nullptr);
  // Unlike a preview, a real run has already changed the disk, so its partial list is kept and
  // marked as cut short.
  EXPECT_TRUE(listing->cut_short());
  // The chart being renamed as the cancel came is renamed, and listed; no later one is.
  ASSERT_EQ(listing->size(), 3u);
  int disabled_on_disk = 0;
  // The walk's order is not assumed: all six names are tried and the renamed ones counted, then
  // each listed chart is matched with its file.
  for (int i = 0; i < 6; ++i) {
    disabled_on_disk += tree_.Exists("g/p/" + std::to_string(i) + ".$$$");
  }
  EXPECT_EQ(disabled_on_disk, 3);
  for (std::size_t chart = 0; chart < listing->size(); ++chart) {
    EXPECT_TRUE(listing->DisabledAfter(chart));
    std::string path(listing->Path(chart));
    // Cuts four characters, the length of ".bms" and of ".$$$" alike, so this works whichever name
    // the listing gives.
    EXPECT_TRUE(tree_.Exists("g/" + path.substr(0, path.size() - 4) + ".$$$")) << path;
  }
}

TEST_F(RunListingTest, FailedChecksGiveTheRunButtonsNoticeAndNoList) {
  tree_.MakeDir("empty");
  const struct {
    std::string dir;
    std::string message;
  } cases[] = {
      {tree_.Path("none"), "指定されたディレクトリは存在しません"},
      {tree_.Path("empty"), tree_.Path("empty") + "\\clear.datが存在しません"},
  };
  for (const auto& c : cases) {
    // The checks come before any walk, so a dry run and a real one must fail with the same notice.
    for (bool dry_run : {true, false}) {
      ListingJob job(platform_, {c.dir, "0", "17"}, dry_run);
      job.Perform();
      EXPECT_EQ(job.result().kind, RunResult::Kind::kNotice);
      // The message is in the platform's code page and is turned back into UTF-8 for the
      // comparison.
      EXPECT_EQ(platform_.ToUtf8(job.result().message), c.message);
      EXPECT_EQ(job.listing(), nullptr);
    }
  }
}

TEST_F(RunListingTest, RestoringEverythingBringsBackEveryChartThatCanBe) {
  const std::string game = MakeGame();
  // A real run, not a dry one. The request carries no levels, so g comes back as well, though the
  // limits used elsewhere would keep it disabled.
  ListingJob job(platform_, RunRequest::RestoreEverything(game), false);
  job.Perform();
  ASSERT_EQ(job.result().kind, RunResult::Kind::kDone);
  ListingView view(job.listing());
  // Counted as the run found them: e, g and h, including the one that could not be restored.
  EXPECT_EQ(view.listing().disabled_before(), 3u);
  view.SortBy(static_cast<int>(ListColumn::kPath), false);
  // h.$$$ cannot come back: h.bms is there.
  EXPECT_EQ(Column(view, ListColumn::kPath),
            (std::vector<std::string>{"song/e.$$$", "song/g.$$$", "song/h.$$$"}));
  // The refused h.$$$ is still listed among the changes, and its state afterwards stays disabled.
  EXPECT_EQ(Column(view, ListColumn::kAfter), (std::vector<std::string>{"有効", "有効", "無効"}));
  // e and g have their .bms names back; the others were enabled from the start and must not have
  // been touched.
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "n", "o"}) {
    EXPECT_TRUE(tree_.Exists(std::string("g/song/") + name + ".bms")) << name;
  }
  EXPECT_TRUE(tree_.Exists("g/song/h.$$$"));
}

// A hidden chart that stays hidden but takes its lowercase name is renamed: the default view
// shows it, in the preview as after the run, and its exported record tells the name it got.
TEST_F(RunListingTest, AChartRenamedFromHiddenToHiddenIsAmongTheChanged) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/song/Up.$$$", Chart("#PLAYLEVEL 16"));
  tree_.Write("g/song/low.$$$", Chart("#PLAYLEVEL 16"));
  for (bool dry_run : {true, false}) {
    SCOPED_TRACE(dry_run ? "preview" : "run");
    ListingJob job(platform_, {platform_.FromUtf8(tree_.Path("g")), "3", "12"}, dry_run);
    job.Perform();
    ASSERT_EQ(job.result().kind, RunResult::Kind::kDone) << job.result().message;
    ListingView view(job.listing());
    ASSERT_EQ(view.filter(), ListFilter::kChanged);
    EXPECT_EQ(Column(view, ListColumn::kPath), (std::vector<std::string>{"song/Up.$$$"}));
    std::ostringstream out;
    view.Export(ListFormat::kTsv, out);
    std::string renamed = "\tup.$$$\t\ttest\t\t\ttest\n";
#ifdef _WIN32
    // Wine takes a change of letter case alone for made and keeps the old name; the run says
    // so. (Windows itself makes it.)
    if (!dry_run && out.str().find(kReasonLetterCaseKept) != std::string::npos) {
      renamed = std::string(kReasonLetterCaseKept) + "\t\t\ttest\t\t\ttest\n";
    }
#endif
    EXPECT_EQ(
        out.str(),
        "kind\tpath\tlevel\tcleared\tbefore\tafter\trule\trefused\tnew_name\tlevel_note\ttitle\t"
        "subtitle\tartist\tgenre\n"
        "chart\tsong/Up.$$$\t16\tno\tdisabled\tdisabled\tuncleared-at-or-above-hard\t" +
            renamed);
  }
  EXPECT_TRUE(tree_.Exists("g/song/up.$$$"));
}

}  // namespace
}  // namespace lumwick
