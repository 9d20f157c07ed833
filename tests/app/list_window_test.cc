/*
 * Drives the list commands and the list windows through views that write each job, box and opened
 * window into one shared log, so a test can compare the whole sequence of what a user would meet.
 * Jobs are performed at once on the calling thread, so when a command returns, its list is already
 * open or its error logged. The fixture lays out a game directory of five charts, and the tests
 * check the log, the rows and the files on disk. The command line, run on the same tree, supplies
 * the expected texts for errors and exports. The tests at the end need no window and check export
 * formats and column widths alone.
 */
#include "app/list_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/list_commands.h"
#include "app/listing_shape.h"
#include "app/listing_texts.h"
#include "app/main_window.h"
#include "app/window_view.h"
#include "cli/cli.h"
#include "support/fault_platform.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::ExecutableAt;
using testing::TempTree;

// The main window's boxes as fields; what it is asked to show is written down.
class Boxes : public WindowView {
 public:
  std::string dir, easy = "3", hard = "12";
  // Must point to a log before the first box is shown, since ShowMessage and ShowError use it
  // unchecked; the fixture's constructor sets it.
  std::vector<std::string>* log = nullptr;

  std::string GameDirectoryText() override { return dir; }
  void SetGameDirectoryText(const std::string& text) override { dir = text; }
  std::string EasyText() override { return easy; }
  std::string HardText() override { return hard; }
  bool ReportChecked() override { return true; }
  void SetBusy(bool) override {}
  void ShowMessage(const std::string& title, const std::string& text) override {
    log->push_back("message: " + title + ": " + text);
  }
  void ShowError(const std::string& title, const std::string& text) override {
    log->push_back("error: " + title + ": " + text);
  }
  std::optional<std::string> ChooseFolder(const std::string&) override { return std::nullopt; }
  bool PlaceOnClipboard(const std::string&) override { return true; }
};

// Makes each job at once, on this thread, and writes down what it was asked to do.
void MakeJob(std::vector<std::string>& log, const std::string& where,
             std::unique_ptr<ListingJob> job, const std::string& label,
             const std::function<void(ListingJob&)>& done) {
  // Logged before the job is performed, so the job's line precedes whatever its callback writes,
  // such as an opened list or an error.
  log.push_back(where + " job: " + label);
  job->Perform();
  done(*job);
}

// Owns one list window and acts as its view. Answers to the file chooser are queued beforehand,
// and what happens goes to the log shared with the main window.
class RecordingListWindow : public ListWindowView {
 public:
  RecordingListWindow(std::unique_ptr<ListWindow> list, std::vector<std::string>& log)
      : list(std::move(list)), log_(log) {
    // The parameter has the member's name and has been moved from by now, so the member is reached
    // through this. The list is given this object's address, so the object must stay where it is.
    this->list->set_view(this);
  }

  std::unique_ptr<ListWindow> list;
  // One answer is used up for each chooser opened, and an empty optional means the user cancelled.
  // Queue an answer before each export: front() on an empty deque is undefined.
  std::deque<std::optional<SaveChoice>> save_answers;
  std::vector<std::string> refusals;  // what the chooser's check said of each picked file

  void StartJob(std::unique_ptr<ListingJob> job, const std::string& label,
                std::function<void(ListingJob&)> done) override {
    MakeJob(log_, "list", std::move(job), label, done);
  }
  void ShowListing() override { log_.push_back("shown: " + list->Caption()); }
  std::optional<SaveChoice> ChooseSaveFile(const std::string& prompt,
                                           const SaveCheck& refusal) override {
    log_.push_back("chooser: " + prompt);
    std::optional<SaveChoice> answer = save_answers.front();
    save_answers.pop_front();
    // The check runs on a picked file but not on a cancelled choice, so refusals gets one entry
    // for each picked file, an empty string when the check has no objection. The answer is
    // returned even when refused, which lets a test reach the export's own check.
    if (answer) refusals.push_back(refusal(answer->path));
    return answer;
  }
  void ShowError(const std::string& title, const std::string& text) override {
    log_.push_back("error: " + title + ": " + text);
  }

 private:
  std::vector<std::string>& log_;
};

// The main window's side of the list commands: performs their jobs, keeps the lists they open and
// answers their questions from a queue.
class RecordingMainWindow : public ListCommandsView {
 public:
  explicit RecordingMainWindow(std::vector<std::string>& log) : log_(log) {}

  // Held by pointer so that a growing vector does not move the windows, whose addresses their
  // lists were given.
  std::vector<std::unique_ptr<RecordingListWindow>> lists;
  // As with the save answers, each question takes the front one, so a test must queue as many as
  // it expects to be asked.
  std::deque<bool> confirm_answers;

  void StartJob(std::unique_ptr<ListingJob> job, const std::string& label,
                std::function<void(ListingJob&)> done) override {
    MakeJob(log_, "main", std::move(job), label, done);
  }
  void OpenList(std::unique_ptr<ListWindow> list) override {
    log_.push_back("open: " + list->Caption());
    lists.push_back(std::make_unique<RecordingListWindow>(std::move(list), log_));
  }
  bool Confirm(const std::string& title, const std::string& text) override {
    log_.push_back("confirm: " + title + ": " + text);
    const bool answer = confirm_answers.front();
    confirm_answers.pop_front();
    return answer;
  }

 private:
  std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

// Sets up the five charts, the main window and the commands, all writing to one log. Each test
// gets a fresh fixture, so renames made by one are not seen by another.
class ListCommandsTest : public ::testing::Test {
 protected:
  ListCommandsTest() {
    boxes_.log = &log_;
    // With easy level 3 and hard level 12, a run disables a and d and restores e; g stays
    // disabled.
    tree_.Write("g/clear.dat", "song\\a.bms\r\n");
    // Both limits are met exactly: a is cleared and 3 is at the easy level, d is uncleared and 12
    // is at the hard level. The 5 of b lies between, the uncleared 1 of e has no reason to stay
    // disabled, and the 16 of g is above the hard level.
    tree_.Write("g/song/a.bms", Chart("#PLAYLEVEL 3"));
    tree_.Write("g/song/b.bms", Chart("#PLAYLEVEL 5"));
    tree_.Write("g/song/d.bms", Chart("#PLAYLEVEL 12"));
    tree_.Write("g/song/e.$$$", Chart("#PLAYLEVEL 1"));
    tree_.Write("g/song/g.$$$", Chart("#PLAYLEVEL 16"));
    boxes_.dir = tree_.Path("g");
  }

  std::string Preview() { return std::string(listing_texts::kPreviewTitle) + " - Lumwick"; }
  std::string RunTitle() { return std::string(listing_texts::kRunTitle) + " - Lumwick"; }
  std::string Working(const char* where, const char* label) {
    return std::string(where) + " job: " + label;
  }

  // Members are built in the order declared, and the later ones use the earlier: platform_ takes a
  // path from tree_, main_ takes platform_ and boxes_, view_ takes log_, and commands_ takes three
  // of them. Keep this order when adding a member.
  TempTree tree_;
  ExecutableAt platform_{testing::SystemPlatformIn(65001), tree_.Path("app/Lumwick")};
  Log log_;
  Boxes boxes_;
  MainWindow main_{platform_, boxes_};
  RecordingMainWindow view_{log_};
  ListCommands commands_{platform_, main_, view_};
};

TEST_F(ListCommandsTest, APreviewOpensItsListAndItsRunShowsInTheSameWindow) {
  // Taken before the preview so that the tree can be compared afterwards: a preview lists the
  // renames but makes none.
  const auto before = tree_.Snapshot();
  EXPECT_FALSE(commands_.HasLastRun());
  commands_.Preview();
  EXPECT_EQ(log_, (Log{Working("main", listing_texts::kWorkingPreview), "open: " + Preview()}));
  EXPECT_EQ(tree_.Snapshot(), before);
  ASSERT_EQ(view_.lists.size(), 1u);
  ListWindow& list = *view_.lists[0]->list;
  EXPECT_TRUE(list.OffersRun());
  // Three rows of five charts, which agrees with a, d and e, the three a run renames; b and g keep
  // their state.
  EXPECT_EQ(list.RowCountText(), "3 / 5 行");

  log_.clear();
  list.Run();
  EXPECT_EQ(log_, (Log{Working("list", listing_texts::kWorkingRun), "shown: " + RunTitle()}));
  // The same window object turns from a preview into a run's list, so the reference taken before
  // the run stays valid and a second run is no longer offered.
  EXPECT_EQ(list.kind(), ListKind::kRun);
  EXPECT_FALSE(list.OffersRun());
  EXPECT_TRUE(tree_.Exists("g/song/a.$$$"));
  EXPECT_TRUE(tree_.Exists("g/song/d.$$$"));
  EXPECT_TRUE(tree_.Exists("g/song/e.bms"));
  // The count stays at three after the renames, so the rows still tell what the run changed rather
  // than what is left to change.
  EXPECT_EQ(list.RowCountText(), "3 / 5 行");

  // The run is the last run: its list opens again, and offers no run.
  ASSERT_TRUE(commands_.HasLastRun());
  log_.clear();
  commands_.ShowLastRun();
  EXPECT_EQ(log_, (Log{"open: " + RunTitle()}));
  ASSERT_EQ(view_.lists.size(), 2u);
  EXPECT_FALSE(view_.lists[1]->list->OffersRun());
  // Compares addresses, not contents: the reopened window shares the very listing of the first
  // one, with no second walk and no copy.
  EXPECT_EQ(&view_.lists[1]->list->rows().listing(), &list.rows().listing());
}

TEST_F(ListCommandsTest, ARestoreCountsAsksAndRunsOnlyOnOk) {
  tree_.Write("g/song/a.$$$", Chart("#PLAYLEVEL 3"));
  // Leaves a in its disabled form alone. With e and g that makes three disabled charts, the 3 in
  // the question.
  std::filesystem::remove(tree_.Path("g/song/a.bms"));
  const std::string question =
      "confirm: Lumwick: " + std::string(listing_texts::kRestoreConfirmBefore) + "3" +
      listing_texts::kRestoreConfirmAfter;
  const auto before = tree_.Snapshot();
  // The first restore is declined and the second accepted, so one test covers both ways.
  view_.confirm_answers = {false, true};
  commands_.RestoreEverything();
  // The count comes from a preview job made before the question. After the refusal no run job
  // follows and the tree is as it was.
  EXPECT_EQ(log_, (Log{Working("main", listing_texts::kWorkingPreview), question}));
  EXPECT_EQ(tree_.Snapshot(), before);
  EXPECT_TRUE(view_.lists.empty());

  log_.clear();
  commands_.RestoreEverything();
  EXPECT_EQ(log_, (Log{Working("main", listing_texts::kWorkingPreview), question,
                       Working("main", listing_texts::kWorkingRun),
                       "open: " + std::string(listing_texts::kRestoreTitle) + " - Lumwick"}));
  // A restore applies no level rule: even a, cleared at level 3, and g, uncleared at level 16, end
  // up enabled.
  for (const char* chart : {"a", "b", "d", "e", "g"}) {
    EXPECT_TRUE(tree_.Exists("g/song/" + std::string(chart) + ".bms")) << chart;
  }
  ASSERT_EQ(view_.lists.size(), 1u);
  EXPECT_FALSE(view_.lists[0]->list->OffersRun());
  // A restore counts as a last run too, so its list can be opened again.
  EXPECT_TRUE(commands_.HasLastRun());
}

// A chart that cannot be read ends a list window's run in the error box, which names the
// chart on a line of its own, as the command line does; the run button's own box stays
// as it is.
TEST_F(ListCommandsTest, AListsRunEndedByAChartThatCannotBeReadNamesIt) {
  testing::Faults faults;
  // Returns the error number for opening an entry, where 0 lets the open go ahead. The walk
  // therefore fails at d.bms and nowhere else by this fault.
  faults.open_error = [](const DirEntry& entry) { return entry.name == "d.bms" ? EIO : 0; };
  testing::FaultPlatform failing(platform_, faults);
  std::ostringstream out, err;
  ASSERT_EQ(
      RunCli(failing, {"--dry-run", "--easy", "3", "--hard", "12", tree_.Path("g")}, out, err), 2);
  const std::string said = err.str();
  // The command line writes the message on the first line and the chart's path on the second. The
  // message is cut out here so that the window's box can be checked against the same words.
  const std::size_t line_end = said.find('\n');
  ASSERT_NE(line_end, std::string::npos) << said;
  const std::string message = said.substr(0, line_end);
  const std::string chart = tree_.Path("g/song/d.bms");
  EXPECT_EQ(said, message + "\n" + chart + "\n");
  const std::string box = "error: Lumwick: " + message + "\n" + chart;

  // A second set of windows on the failing platform; it shares the fixture's boxes and log, so the
  // directory and levels are the same.
  MainWindow main(failing, boxes_);
  RecordingMainWindow view(log_);
  ListCommands commands(failing, main, view);
  commands.Preview();
  EXPECT_EQ(log_, (Log{Working("main", listing_texts::kWorkingPreview), box}));
  EXPECT_TRUE(view.lists.empty());
  // The run button's box: the error's text alone, as ever.
  log_.clear();
  // This goes through the main window directly, not through the commands, so the log has no job
  // line before the error.
  main.Run();
  EXPECT_EQ(log_, (Log{"error: Lumwick: " + message}));
}

TEST_F(ListCommandsTest, AFailedCheckIsTheMainWindowsMessageAndOpensNoList) {
  boxes_.dir = tree_.Path("none");
  commands_.Preview();
  // The restore stops at its failed preview, before the question; no answer is queued, so asking
  // would read an empty queue.
  commands_.RestoreEverything();
  const std::string message = "message: Lumwick: 指定されたディレクトリは存在しません";
  EXPECT_EQ(log_, (Log{Working("main", listing_texts::kWorkingPreview), message,
                       Working("main", listing_texts::kWorkingPreview), message}));
  EXPECT_TRUE(view_.lists.empty());
}

TEST_F(ListCommandsTest, TheFilterTheSearchAndTheOrderCarryOverToTheRunsRows) {
  commands_.Preview();
  ASSERT_EQ(view_.lists.size(), 1u);
  ListWindow& list = *view_.lists[0]->list;
  // The setters tell whether anything changed: the first call does, and the same filter given
  // again does not.
  EXPECT_TRUE(list.SetFilter(ListFilter::kAll));
  EXPECT_FALSE(list.SetFilter(ListFilter::kAll));
  EXPECT_TRUE(list.SetSearch("SONG/"));
  // The same search in other ASCII cases changes no row.
  EXPECT_FALSE(list.SetSearch("song/"));
  EXPECT_FALSE(list.SetSearch("Song/"));
  EXPECT_TRUE(list.SetSearch("song/d"));
  // Just song/d.bms contains the text, so one of the five charts is left. Clearing the search next
  // brings the other rows back.
  EXPECT_EQ(list.RowCountText(), "1 / 5 行");
  EXPECT_TRUE(list.SetSearch(""));
  // The rows selected are copied in the order they show, whatever order they were picked in,
  // by their whole paths.
  EXPECT_EQ(list.PathsToCopy({2, 0}, "\r\n"), tree_.Path("g/" + list.rows().Cell(0, 0)) + "\r\n" +
                                                  tree_.Path("g/" + list.rows().Cell(2, 0)) +
                                                  "\r\n");
  // Each copied path is followed by the line end, the last one too, but an empty selection gives
  // an empty text with no line end at all.
  EXPECT_EQ(list.PathsToCopy({}, "\n"), "");
  // A click on a header orders by it, a second click the other way round.
  list.ColumnClicked(static_cast<int>(ListColumn::kLevel));
  EXPECT_EQ(list.sort_column(), static_cast<int>(ListColumn::kLevel));
  EXPECT_FALSE(list.descending());
  list.ColumnClicked(static_cast<int>(ListColumn::kLevel));
  EXPECT_TRUE(list.descending());
  // Another column starts in ascending order, even though the last one was descending. The two
  // clicks on the level that follow therefore end in descending order again.
  list.ColumnClicked(static_cast<int>(ListColumn::kPath));
  EXPECT_FALSE(list.descending());
  list.ColumnClicked(static_cast<int>(ListColumn::kLevel));
  list.ColumnClicked(static_cast<int>(ListColumn::kLevel));
  // The run replaces the preview's rows, yet the filter and the descending level order set above
  // must still hold for the new ones.
  list.Run();
  EXPECT_EQ(list.rows().filter(), ListFilter::kAll);
  std::vector<std::string> levels;
  for (std::size_t row = 0; row < list.rows().RowCount(); ++row) {
    levels.push_back(list.rows().Cell(row, static_cast<int>(ListColumn::kLevel)));
  }
  EXPECT_EQ(levels, (std::vector<std::string>{"16", "12", "5", "3", "1"}));
  // The unmatched lines have one column: an order by another is dropped.
  EXPECT_TRUE(list.SetFilter(ListFilter::kUnmatched));
  // Here -1 stands for no sorted column, that is, the walk's own order.
  EXPECT_EQ(list.sort_column(), -1);
}

// A third click on a header goes back to the walk's order; Ctrl with a column's number (0 for
// the tenth) is a click on its header.
TEST_F(ListCommandsTest, AThirdClickGoesBackToTheWalksOrderAndTheKeysClickTheHeaders) {
  commands_.Preview();
  ASSERT_EQ(view_.lists.size(), 1u);
  ListWindow& list = *view_.lists[0]->list;
  ASSERT_TRUE(list.SetFilter(ListFilter::kAll));
  // Joins the paths in the order shown into one string, so that two orders can be compared with a
  // single test.
  auto paths = [&list] {
    std::string shown;
    for (std::size_t row = 0; row < list.rows().RowCount(); ++row) {
      shown += list.rows().Cell(row, static_cast<int>(ListColumn::kPath)) + " ";
    }
    return shown;
  };
  const std::string walk = paths();
  const int level = static_cast<int>(ListColumn::kLevel);
  const struct {
    const char* step;
    int sort_column;
    bool descending;
  } clicks[] = {{"first", level, false}, {"second", level, true}, {"third", -1, false}};
  // The cycle runs once by clicks and once by keys. This works because the third step leaves the
  // list unsorted, just as the first expects to find it.
  for (bool by_key : {false, true}) {
    for (const auto& click : clicks) {
      SCOPED_TRACE(std::string(click.step) + (by_key ? " key" : " click"));
      if (by_key) {
        // Keys count from 1 and columns from 0, hence the added one.
        EXPECT_TRUE(list.SortKey(level + 1));
      } else {
        list.ColumnClicked(level);
      }
      EXPECT_EQ(list.sort_column(), click.sort_column);
      EXPECT_EQ(list.descending(), click.descending);
      // The rows must match the walk's order exactly when no column is sorted. The charts' levels
      // must therefore keep giving an order unlike the walk's, both ascending and descending.
      EXPECT_EQ(paths() == walk, click.sort_column == -1);
    }
  }
  // Every column has its key, in the keyboard's order: 1 to 9, then 0 for the tenth.
  for (int column = 0; column < kListColumnCount; ++column) {
    // Column 0 has key 1 and column 8 has key 9; column 9 gives 10 % 10, which is key 0.
    const int digit = (column + 1) % 10;
    SCOPED_TRACE(digit);
    EXPECT_TRUE(list.SortKey(digit));
    EXPECT_EQ(list.sort_column(), column);
    // Each key in the loop picks a column other than the one sorted before it, so the order starts
    // ascending every time.
    EXPECT_FALSE(list.descending());
  }
  // The loop ended on the tenth column, so this is its second press and turns it descending; the
  // next one is the third and drops the order.
  EXPECT_TRUE(list.SortKey(0));
  EXPECT_TRUE(list.descending());
  EXPECT_TRUE(list.SortKey(0));
  EXPECT_EQ(list.sort_column(), -1);
  EXPECT_EQ(paths(), walk);
  // A key past the columns sorts nothing: the unmatched lines have one.
  ASSERT_TRUE(list.SetFilter(ListFilter::kUnmatched));
  EXPECT_FALSE(list.SortKey(2));
  EXPECT_FALSE(list.SortKey(0));
  EXPECT_TRUE(list.SortKey(1));
  EXPECT_EQ(list.sort_column(), 0);
}

TEST_F(ListCommandsTest, TheExportWritesTheCommandLinesListInTheFormatTheFileNames) {
  commands_.Preview();
  ASSERT_EQ(view_.lists.size(), 1u);
  RecordingListWindow& window = *view_.lists[0];
  ASSERT_TRUE(window.list->SetFilter(ListFilter::kAll));
  // Gives what the command line prints for the same levels and directory. It is a dry run like the
  // preview, so the tree stays unchanged between the exports.
  auto cli = [this](const char* option) {
    std::ostringstream out, err;
    EXPECT_EQ(
        RunCli(platform_, {"--dry-run", "--easy", "3", "--hard", "12", option, tree_.Path("g")},
               out, err),
        0);
    return out.str();
  };
  // The type is the position picked in the chooser: 0 for TSV, 1 for JSON. A known extension wins
  // over it in any letter case, so b.jsonl with type 0 is JSON, while a name without an extension
  // follows the type.
  const struct {
    int type;
    const char* file;
    const char* option;
  } cases[] = {{0, "a.tsv", "--list=tsv"},    {1, "a.jsonl", "--list=json"},
               {0, "b.jsonl", "--list=json"}, {0, "c.Json", "--list=json"},
               {1, "b.TSV", "--list=tsv"},    {1, "untyped", "--list=json"},
               {0, "untyped2", "--list=tsv"}};
  for (const auto& c : cases) {
    // These files lie beside g, not in it, so the check has nothing to refuse.
    window.save_answers = {ListWindowView::SaveChoice{tree_.Path(c.file), c.type}};
    window.list->Export();
    EXPECT_EQ(tree_.Read(c.file), cli(c.option)) << c.file;
  }
  // A vector of that size holds empty strings, so this says that the check was made once for each
  // case and refused none.
  EXPECT_EQ(window.refusals, std::vector<std::string>(std::size(cases)));

  // A file of the game's is refused by the chooser's check, and by the export itself.
  log_.clear();
  const std::string clear_dat = tree_.Read("g/clear.dat");
  // The chooser hands this file back although its check refuses it, so the export itself has to
  // stop the write. The contents read above show that it did.
  window.save_answers = {ListWindowView::SaveChoice{tree_.Path("g/clear.dat"), 0}};
  window.list->Export();
  const std::string refusal = std::string(listing_texts::kCannotExport) +
                              tree_.Path("g/clear.dat") + listing_texts::kInsideTheGameDirectory;
  EXPECT_EQ(window.refusals.back(), refusal);
  EXPECT_EQ(log_, (Log{"chooser: " + std::string(listing_texts::kExportPrompt),
                       "error: Lumwick: " + refusal}));
  EXPECT_EQ(tree_.Read("g/clear.dat"), clear_dat);
  // A cancelled chooser writes nothing.
  log_.clear();
  window.save_answers = {std::nullopt};
  window.list->Export();
  EXPECT_EQ(log_, (Log{"chooser: " + std::string(listing_texts::kExportPrompt)}));
}

// The extension is what follows the last dot of the file's own name. A dot in a folder's name does
// not count, with either kind of slash, and list.tsv.bak ends in an unknown extension, so the
// chosen type decides.
TEST(ExportFormatTest, TheExtensionNamesTheFormatElseTheChosenType) {
  const struct {
    const char* path;
    int type;
    ListFormat format;
  } cases[] = {
      {"/x/list.tsv", 1, ListFormat::kTsv},   {"/x/list.jsonl", 0, ListFormat::kJson},
      {"/x/list.JSON", 0, ListFormat::kJson}, {"C:\\x\\list.TsV", 1, ListFormat::kTsv},
      {"/x/list", 1, ListFormat::kJson},      {"/x/list", 0, ListFormat::kTsv},
      {"/x.jsonl/list", 0, ListFormat::kTsv}, {"C:\\x.tsv\\list", 1, ListFormat::kJson},
      {"/x/list.txt", 1, ListFormat::kJson},  {"/x/list.tsv.bak", 1, ListFormat::kJson},
  };
  for (const auto& c : cases) EXPECT_EQ(ExportFormatOf(c.path, c.type), c.format) << c.path;
}

TEST(ColumnWidthTest, EachChartColumnIsAsWideAsTheTextsItShows) {
  // One unit for each byte of the text.
  const MeasureText bytes = [](std::string_view utf8) { return static_cast<int>(utf8.size()); };
  EXPECT_EQ(ColumnWidth(ListColumn::kPath, bytes), 30);
  // The sums keep the text's width and the room beside it apart. A column sized by its name gets
  // 24 units more than the name, and the rule and refusal columns get 16 more than their widest
  // text.
  EXPECT_EQ(ColumnWidth(ListColumn::kLevel, bytes), 6 + 12);
  EXPECT_EQ(ColumnWidth(ListColumn::kCleared, bytes),
            static_cast<int>(listing_texts::ColumnName(ListColumn::kCleared).size()) + 24);
  // The rule column holds its widest text, what the run does and why.
  const std::size_t widest_rule =
      listing_texts::RuleText(ChartAction::kHideRefused, ListedRule::kClearedAtOrBelowEasy).size();
  EXPECT_EQ(ColumnWidth(ListColumn::kRule, bytes), static_cast<int>(widest_rule) + 16);
  // Titles run longest, genres least; no column narrower than its name.
  const MeasureText wide_letters = [](std::string_view utf8) {
    // Just the single letter M measures 8; other texts still measure one unit a byte. The title
    // column is then 8 * 20 = 160 wide, which shows that these columns are sized by a number of
    // letters.
    return utf8 == "M" ? 8 : static_cast<int>(utf8.size());
  };
  EXPECT_EQ(ColumnWidth(ListColumn::kTitle, wide_letters), 8 * 20);
  EXPECT_EQ(ColumnWidth(ListColumn::kArtist, wide_letters), 8 * 12);
  EXPECT_EQ(ColumnWidth(ListColumn::kGenre, wide_letters), 8 * 8);
  for (ListColumn column : {ListColumn::kTitle, ListColumn::kArtist, ListColumn::kGenre}) {
    // With an M of one unit the letters would give 20, 12 and 8, less than the name and its 24
    // units, so the name sets the width.
    EXPECT_EQ(ColumnWidth(column, bytes),
              static_cast<int>(listing_texts::ColumnName(column).size()) + 24);
  }
  // The refusal column holds the longest reason in full.
  std::size_t widest_refusal = 0;
  // Searches the whole table of reasons, so a longer one added later raises the expected width by
  // itself.
  for (const listing_texts::RefusalWords& refusal : listing_texts::kRefusals) {
    widest_refusal = std::max(widest_refusal, refusal.words.size());
  }
  EXPECT_EQ(ColumnWidth(ListColumn::kRefused, bytes), static_cast<int>(widest_refusal) + 16);
  EXPECT_EQ(UnmatchedColumnWidth(bytes),
            static_cast<int>(std::string_view(listing_texts::kUnmatchedColumn).size()) + 24);
}

// A listing of `charts` charts, every one at `level`, shown and left so.
std::shared_ptr<const RunListing> ChartsAtLevel(int charts, int32_t level) {
  // Built as a changeable listing and returned as a const one, so the callers can share it but not
  // add to it. The same event is added each time, as the level is what the width tests need.
  auto listing = std::make_shared<RunListing>(testing::SystemPlatformIn(65001));
  ChartEvent event;
  event.relative_path = "a.bms";
  event.level = level;
  event.level_line = true;
  event.rule = DecisionRule::kKept;
  for (int chart = 0; chart < charts; ++chart) listing->Add(event);
  return listing;
}

// The per-level table's columns hold their numbers, however many charts: six digits at
// 146,000 charts of one level; what the window has beyond them is shared.
TEST(ColumnWidthTest, TheLevelTablesColumnsHoldTheirNumbers) {
  const MeasureText bytes = [](std::string_view utf8) { return static_cast<int>(utf8.size()); };
  ListingView rows(ChartsAtLevel(146000, 5));
  ASSERT_EQ(rows.LevelCell(5, 1), "146000");
  // The last column shows the full number as well, so two columns need six digits, not one.
  ASSERT_EQ(rows.LevelCell(ListingView::kLevelTableLevels - 1, 1), "146000");
  // With no width to fill, each column gets the least it needs.
  std::vector<int> widths = LevelColumnWidths(rows, bytes, 0);
  ASSERT_EQ(widths.size(), static_cast<std::size_t>(ListingView::kLevelTableLevels));
  for (int level = 0; level < ListingView::kLevelTableLevels; ++level) {
    const bool six_digits = level == 5 || level == ListingView::kLevelTableLevels - 1;
    // Six digits and 12 units of room make 18. The other columns still get room for three digits,
    // 15 units.
    EXPECT_EQ(widths[level], (six_digits ? 6 : 3) + 12) << level;
  }
  // The room a wide window has is shared out, to the last unit.
  widths = LevelColumnWidths(rows, bytes, 1000);
  int sum = 0;
  for (int width : widths) sum += width;
  // The widths must add up to the whole 1000, so what a division leaves over has to go to some
  // column too.
  EXPECT_EQ(sum, 1000);
  // Sharing out the spare room must not take a column below the 18 units its number needs.
  EXPECT_GE(widths[5], 6 + 12);
  EXPECT_EQ(LevelNamesWidth(bytes),
            static_cast<int>(std::string_view(listing_texts::kLevelTableFields[3]).size()) + 16);
}

}  // namespace
}  // namespace lumwick
