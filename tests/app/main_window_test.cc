/*
 * Drives MainWindow's handlers without any toolkit and checks what each one leaves behind. A test
 * writes settings or charts into a temporary tree, fills the view's fields as a user would fill
 * the boxes, and calls a handler. It then compares the view's ordered log, its clipboard and the
 * files on disk with what is expected. The platform is the real one, except that the executable's
 * path points into the tree and reads can be made to throw.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/window_view.h"
#include "run/errors.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::TempTree;

// A window without a toolkit: its boxes are fields, and what it is asked to show or place
// is written down in order.
class RecordingView : public WindowView {
 public:
  std::string dir, easy = "0", hard = "17";
  bool report_checked = true;
  bool refuse_clipboard = false;
  // One answer is used up per ChooseFolder call, nullopt standing for a cancelled dialog. A test
  // must queue enough of them first, as front() on an empty deque is undefined.
  std::deque<std::optional<std::string>> chooser_answers;
  std::vector<std::string> log;  // "busy", "idle", "message: TITLE: TEXT", "error: ...", ...
  std::vector<std::string> clipboard;

  std::string GameDirectoryText() override { return dir; }
  void SetGameDirectoryText(const std::string& text) override { dir = text; }
  std::string EasyText() override { return easy; }
  std::string HardText() override { return hard; }
  bool ReportChecked() override { return report_checked; }
  void SetBusy(bool busy) override { log.push_back(busy ? "busy" : "idle"); }
  void ShowMessage(const std::string& title, const std::string& text) override {
    log.push_back("message: " + title + ": " + text);
  }
  void ShowError(const std::string& title, const std::string& text) override {
    log.push_back("error: " + title + ": " + text);
  }
  std::optional<std::string> ChooseFolder(const std::string& prompt) override {
    log.push_back("chooser: " + prompt);
    std::optional<std::string> answer = chooser_answers.front();
    chooser_answers.pop_front();
    return answer;
  }
  bool PlaceOnClipboard(const std::string& text) override {
    // Logged before the refusal is decided, so a refused attempt still shows in the log while the
    // clipboard vector stays as it was.
    log.push_back("clipboard");
    if (refuse_clipboard) return false;
    clipboard.push_back(text);
    return true;
  }
};

// The real platform, run from an executable of the test's choosing.
class ExecutableAt : public ForwardingPlatform {
 public:
  ExecutableAt(Platform& inner, std::string path)
      : ForwardingPlatform(inner), path_(std::move(path)) {}
  std::string ExecutablePath() const override { return path_; }
  FileBytes ReadWholeFile(const std::string& path) override {
    // The hook runs before the real read, so it can fail a read whether or not the file exists.
    if (throw_on_read) throw_on_read();
    return ForwardingPlatform::ReadWholeFile(path);
  }
  // A plain function pointer, so only lambdas without captures fit. Null means reads go straight
  // through.
  void (*throw_on_read)() = nullptr;

 private:
  std::string path_;
};

class MainWindowTest : public ::testing::Test {
 protected:
  // This is the folder of the pretended executable, where the tests expect lumwick.ini. It holds
  // no clear.dat, which lets it serve as a wrong game directory too.
  MainWindowTest() { tree_.MakeDir("app"); }

  std::string Settings() const { return tree_.Read("app/lumwick.ini"); }

  // Must stay declared before platform_, whose initializer asks it for a path.
  TempTree tree_;
  ExecutableAt platform_{testing::SystemPlatformIn(65001), tree_.Path("app/Lumwick.Bin")};
  RecordingView view_;
};

TEST_F(MainWindowTest, TheGameDirectoryComesFromTheSettingsAndGoesBackAtTheEnd) {
  tree_.Write("app/lumwick.ini", "; mine\r\n[dir]\r\nbm98dir=/old/path\r\n");
  MainWindow window(platform_, view_);
  EXPECT_EQ(window.application_title(), "Lumwick");
  window.LoadSettings();
  EXPECT_EQ(view_.dir, "/old/path");
  view_.dir = "/new/path";
  window.SaveForSessionEnd();  // written now, and again at the end
  // Only the value changes: the comment line, the section and the CRLF line ends come back byte
  // for byte.
  EXPECT_EQ(Settings(), "; mine\r\n[dir]\r\nbm98dir=/new/path\r\n");
  view_.dir = "/newer";
  window.SaveSettings();
  EXPECT_EQ(Settings(), "; mine\r\n[dir]\r\nbm98dir=/newer\r\n");
  window.SaveSettings();  // the settings file is closed: nothing more is written
  // A failed save would have logged an error here, so this also shows that the repeated save
  // passes quietly.
  EXPECT_TRUE(view_.log.empty());
}

TEST_F(MainWindowTest, AValueTheCodePageCannotShowIsWrittenBackAsItWasRead) {
  // Saved under a Japanese locale (Shift-JIS bytes), opened under UTF-8.
  const std::string saved = "[dir]\r\nbm98dir=/g/\x83\x51\x81\x5B\x83\x80\r\n";
  tree_.Write("app/lumwick.ini", saved);
  {
    MainWindow window(platform_, view_);
    window.LoadSettings();
    // Only the ASCII part is looked for, because 0x83 cannot begin a UTF-8 character and the rest
    // has no faithful form in the box.
    EXPECT_NE(view_.dir.find("/g/"), std::string::npos);
    // The box is untouched since loading, so the bytes first read must be written, not the box's
    // altered text.
    window.SaveSettings();
  }
  EXPECT_EQ(Settings(), saved);
  {
    MainWindow window(platform_, view_);
    window.LoadSettings();
    view_.dir = "/elsewhere";  // a change by the user is written as typed
    window.SaveSettings();
  }
  EXPECT_EQ(Settings(), "[dir]\r\nbm98dir=/elsewhere\r\n");
}

TEST_F(MainWindowTest, TheRunShowsItselfBusyAndPlacesTheReport) {
  tree_.Write("g/clear.dat", "a.bms\r\n");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 3"));
  tree_.Write("g/b.bms", Chart("#PLAYLEVEL 12"));
  MainWindow window(platform_, view_);
  view_.dir = tree_.Path("g");
  view_.easy = "3";
  view_.hard = "12";
  window.Run();
  EXPECT_EQ(view_.log, (std::vector<std::string>{"busy", "idle", "clipboard"}));
  ASSERT_EQ(view_.clipboard.size(), 1u);
  // The columns are level, sum, cleared and disabled: level 3 has one chart, a.bms, which is
  // cleared and now disabled.
  EXPECT_NE(view_.clipboard[0].find("\r\n3\t1\t1\t1\r\n"), std::string::npos);
  // Both limits include their own level: a is cleared at 3 with easy 3, and b is uncleared at 12
  // with hard 12.
  EXPECT_TRUE(tree_.Exists("g/a.$$$"));
  EXPECT_TRUE(tree_.Exists("g/b.$$$"));

  view_.log.clear();
  view_.report_checked = false;
  window.Run();
  // With the report unchecked the run still goes through its busy and idle states, but the
  // clipboard is not even tried.
  EXPECT_EQ(view_.log, (std::vector<std::string>{"busy", "idle"}));
}

TEST_F(MainWindowTest, AnObserverIsToldTheRunButtonsRunsChartByChart) {
  tree_.Write("g/clear.dat", "a.bms\r\n");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 3"));
  tree_.Write("g/b.bms", Chart("#PLAYLEVEL 12"));
  tree_.Write("g/c.bms", Chart("#PLAYLEVEL 5"));
  MainWindow window(platform_, view_);
  LastRunKeeper keeper(platform_);
  window.set_run_observer(&keeper);
  view_.dir = tree_.Path("g");
  view_.easy = "3";
  view_.hard = "12";
  window.Run();
  EXPECT_EQ(view_.log, (std::vector<std::string>{"busy", "idle", "clipboard"}));
  std::shared_ptr<const RunListing> last = keeper.last();
  ASSERT_NE(last, nullptr);
  EXPECT_FALSE(last->cut_short());
  ListingView changed(last);
  // A new view starts with the changed charts only. c.bms, uncleared at level 5, is below hard
  // level 12 and stays as it is, which leaves a and b.
  ASSERT_EQ(changed.RowCount(), 2u);
  changed.SortBy(static_cast<int>(ListColumn::kPath), false);
  // These are row positions in the sorted view, not positions in the listing, so the sort has to
  // come first.
  const std::size_t rows[] = {0, 1};
  EXPECT_EQ(changed.PathsOf(rows, "\n"),
            tree_.Path("g/a.bms") + "\n" + tree_.Path("g/b.bms") + "\n");
  // Its list knows the run's game directory: no export takes the place of its files.
  const std::string clear_dat = tree_.Read("g/clear.dat");
  // The returned text is the reason for a refusal; an empty string would mean the list was
  // written.
  EXPECT_NE(changed.ExportToFile(ListFormat::kTsv, tree_.Path("g/clear.dat")), "");
  EXPECT_EQ(tree_.Read("g/clear.dat"), clear_dat);
  // A run whose checks fail walks nothing: the last run is still the one before.
  view_.dir = tree_.Path("none");
  window.Run();
  // Compares pointers: the keeper must still hold the very same listing, not an equal one.
  EXPECT_EQ(keeper.last(), last);
}

TEST_F(MainWindowTest, NoticesAndErrorsGoToTheirBoxesUnderTheApplicationTitle) {
  // An empty clear record is enough to pass the checks; the file only has to exist.
  tree_.Write("g/clear.dat", "");
  MainWindow window(platform_, view_);
  view_.dir = tree_.Path("missing");
  window.Run();
  view_.dir = tree_.Path("app");
  window.Run();
  view_.dir = tree_.Path("g");
  view_.refuse_clipboard = true;
  window.Run();
  // The first two runs fail their checks before the window turns busy, so each leaves just a
  // message. The third completes, returns to idle, and only then fails at the clipboard.
  EXPECT_EQ(view_.log, (std::vector<std::string>{
                           "message: Lumwick: 指定されたディレクトリは存在しません",
                           "message: Lumwick: " + tree_.Path("app") + "\\clear.datが存在しません",
                           "busy", "idle", "clipboard",
                           // The error box adds the final ".".
                           "error: Lumwick: クリップボードを開くことができません."}));
}

TEST_F(MainWindowTest, EveryHandlerShowsWhatEscapesItExceptASilentAbort) {
  MainWindow window(platform_, view_);
  // LoadSettings reads through the platform, so the hook's exception rises inside the handler,
  // which has to catch it.
  platform_.throw_on_read = [] { throw std::runtime_error("disk gone"); };
  window.LoadSettings();
  platform_.throw_on_read = [] { throw SilentAbort(); };
  window.LoadSettings();
  platform_.throw_on_read = [] { throw RunError("読めません"); };
  window.LoadSettings();
  // Three throws leave two entries, since SilentAbort shows nothing. The order proves that the
  // handler went on working after it.
  EXPECT_EQ(view_.log, (std::vector<std::string>{"error: Lumwick: disk gone.",
                                                 "error: Lumwick: 読めません."}));
  // The window still works afterwards.
  platform_.throw_on_read = nullptr;
  view_.chooser_answers = {std::string("/chosen"), std::nullopt};
  window.ChooseGameDirectory();
  EXPECT_EQ(view_.dir, "/chosen");
  window.ChooseGameDirectory();  // cancelled: the box keeps its text
  EXPECT_EQ(view_.dir, "/chosen");
}

}  // namespace
}  // namespace lumwick
