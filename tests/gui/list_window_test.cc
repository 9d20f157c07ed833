#include "gui/list_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/listing_texts.h"
#include "cli/cli.h"
#include "gui/job_runner.h"
#include "gui/qt_main_window.h"
#include "recording_desktop.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"
#include "support/titled_charts.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::RecordingDesktop;
using testing::TempTree;
using Shown = RecordingDesktop::Shown;

// The real platform, run from an executable in the tree.
class ExecutableAt : public ForwardingPlatform {
 public:
  // The path decides the program's name and folder, so it points into the temporary tree.
  ExecutableAt(Platform& inner, std::string path)
      : ForwardingPlatform(inner), path_(std::move(path)) {}
  std::string ExecutablePath() const override { return path_; }
  // Runs on the walk's thread as it lists a directory.
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override {
    // Called before the directory is opened, so a hook that blocks holds the walk before it has
    // seen a single entry.
    if (on_open_directory) on_open_directory();
    return ForwardingPlatform::OpenDirectory(path);
  }
  // Empty means no hook. The walk's thread reads this member without a lock, so set or clear it
  // only while no job runs.
  std::function<void()> on_open_directory;

 private:
  std::string path_;
};

class ListWindowTest : public ::testing::Test {
 protected:
  // The window of a system whose code page is `code_page_id`.
  explicit ListWindowTest(int code_page_id = 65001)
      : platform_(testing::SystemPlatformIn(code_page_id), tree_.Path("app/Lumwick")) {
    tree_.MakeDir("app");
    form_ = std::make_unique<QtMainWindow>(platform_, desktop_);
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }
  ~ListWindowTest() override {
    // The menu may still be open.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

  // With easy level 3 and hard level 12, a run disables a, d and f and restores e; g stays
  // disabled; one line of the clear record names no chart.
  std::string MakeGame() {
    // The record uses backslashes and CRLF, while the charts lie under forward slashes. Chart a is
    // cleared and its 3 is not above the easy level, so it is disabled; b is cleared too, but its
    // 5 is above. Uncleared d (12) and f (16) reach the hard level, and e (1) does not, so it
    // comes back. Chart n has no level and is left alone.
    tree_.Write("g/clear.dat", "song\\a.bms\r\nsong\\b.bms\r\ngone\\x.bms\r\n");
    tree_.Write("g/song/a.bms", Chart("#PLAYLEVEL 3"));
    tree_.Write("g/song/b.bms", Chart("#PLAYLEVEL 5"));
    tree_.Write("g/song/d.bms", Chart("#PLAYLEVEL 12"));
    tree_.Write("g/song/e.$$$", Chart("#PLAYLEVEL 1"));
    tree_.Write("g/song/f.bms", Chart("#PLAYLEVEL 16"));
    tree_.Write("g/song/g.$$$", Chart("#PLAYLEVEL 16"));
    tree_.Write("g/song/n.bms", "#TITLE none\r\n");
    return tree_.Path("g");
  }
  // Only fills the boxes; nothing starts until Choose or a click on a button.
  void SetBoxes(const std::string& dir, const char* easy = "3", const char* hard = "12") {
    Edit("DirEdit")->setText(QString::fromStdString(dir));
    Edit("EasyEdit")->setText(QString::fromUtf8(easy));
    Edit("HardEdit")->setText(QString::fromUtf8(hard));
  }
  // Gives null for an unknown name without reporting it, unlike In below.
  QLineEdit* Edit(const char* name) {
    return form_->findChild<QLineEdit*>(QString::fromLatin1(name));
  }

  // Right-clicks a control (the window itself for null) and returns the menu that opened.
  QMenu* RightClick(QWidget* control) {
    // Through the window system's side, as a real click comes.
    QWidget* target = control != nullptr ? control : form_.get();
    const QPoint at = target->mapTo(form_.get(), target->rect().center());
    QTest::mouseClick(form_->windowHandle(), Qt::RightButton, {}, at);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  // Chooses an item of the context menu, opened by a right-click on a label, and waits for
  // the work it starts.
  void Choose(const char* action_name) {
    QMenu* menu = RightClick(form_->findChild<QLabel*>(QStringLiteral("Label3")));
    ASSERT_EQ(menu, form_->context_menu());
    auto* action = menu->findChild<QAction*>(QString::fromLatin1(action_name));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled()) << action_name;
    menu->close();
    action->trigger();
    WaitForWork();
  }
  void WaitForWork() {
    // Waits for the job's end, however long the machine takes; not a measure of time.
    QTRY_VERIFY_WITH_TIMEOUT(!form_->runner().busy(), 600000);
  }
  std::vector<QtListWindow*> ListWindows() {
    std::vector<QtListWindow*> windows;
    for (QtListWindow* window : form_->findChildren<QtListWindow*>()) {
      if (window->isVisible()) windows.push_back(window);
    }
    return windows;
  }
  QtListWindow* OnlyListWindow() {
    std::vector<QtListWindow*> windows = ListWindows();
    EXPECT_EQ(windows.size(), 1u);
    return windows.empty() ? nullptr : windows.front();
  }
  // A run's list window of `listing`, shown; `runner` makes its jobs.
  QtListWindow* ShowRunListing(std::shared_ptr<const RunListing> listing, JobRunner& runner) {
    auto* window = new QtListWindow(
        desktop_, runner,
        std::make_unique<ListWindow>("Lumwick", std::move(listing), ListKind::kRun, nullptr),
        form_.get());
    window->show();
    return window;
  }
  // A chart "a.bms" of `level` that the run keeps as it is.
  static ChartEvent KeptChartAt(int32_t level) {
    ChartEvent event;
    event.relative_path = "a.bms";
    event.level = level;
    event.level_line = true;
    event.rule = DecisionRule::kKept;
    return event;
  }
  // The one list window that the preview of `game` opened.
  QtListWindow* PreviewOf(const std::string& game) {
    SetBoxes(game);
    Choose("PreviewAction");
    return OnlyListWindow();
  }
  template <typename Control>
  static Control* In(QtListWindow* window, const char* name) {
    auto* control = window->findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // A click on a column's heading, as a player makes it.
  static void ClickHeader(QtListWindow* window, ListColumn column) {
    QHeaderView* header = In<QTableView>(window, "ChartTable")->horizontalHeader();
    const int section = static_cast<int>(column);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
  }
  // The table's column as the view shows it.
  static std::vector<std::string> Column(QtListWindow* window, ListColumn column) {
    QAbstractItemModel* model = In<QTableView>(window, "ChartTable")->model();
    std::vector<std::string> cells;
    for (int row = 0; row < model->rowCount(); ++row) {
      cells.push_back(model->index(row, static_cast<int>(column)).data().toString().toStdString());
    }
    return cells;
  }
  std::string CliOutput(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(testing::SystemPlatformIn(65001), args, out, err), 0) << err.str();
    return out.str();
  }

  TempTree tree_;
  ExecutableAt platform_;
  RecordingDesktop desktop_;
  std::unique_ptr<QtMainWindow> form_;
};

TEST_F(ListWindowTest, TheMenuOpensOnTheBackgroundALabelAndTheKeysButNotInAnEditBox) {
  const QStringList items = {QStringLiteral("プレビュー..."), QStringLiteral("前回の実行結果..."),
                             QStringLiteral("すべての譜面を元に戻す...")};
  // A null target stands for the window's own background, as in RightClick.
  for (QWidget* target : {static_cast<QWidget*>(nullptr),
                          static_cast<QWidget*>(form_->findChild<QLabel*>("Label1"))}) {
    QMenu* menu = RightClick(target);
    ASSERT_EQ(menu, form_->context_menu());
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    EXPECT_EQ(texts, items);
    // Greyed out before the first run of the window.
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    menu->close();
  }
  // The keyboard: Shift+F10 and the menu key on a button open it; in an edit box, the edit
  // box's own menu opens instead.
  form_->activateWindow();
  // Keyboard focus belongs to the active window, so setFocus() below needs the activation to have
  // happened.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  auto* button = form_->findChild<QPushButton*>(QStringLiteral("SelectButton"));
  for (auto [key, modifiers] :
       {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
    button->setFocus();
    QTest::keyClick(button, key, modifiers);
    QWidget* popup = QApplication::activePopupWidget();
    EXPECT_EQ(popup, form_->context_menu()) << key;
    if (popup) popup->close();
    QLineEdit* edit = Edit("DirEdit");
    edit->setFocus();
    QTest::keyClick(edit, key, modifiers);
    popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << key;
    EXPECT_NE(popup, form_->context_menu()) << key;
    // The parent tells the edit box's own menu from some other popup.
    EXPECT_EQ(popup->parentWidget(), edit) << key;
    popup->close();
  }
  // Opening and closing the menu must not start a preview.
  EXPECT_TRUE(ListWindows().empty());
}

TEST_F(ListWindowTest, APreviewShowsTheListAndRenamesNothing) {
  const std::string game = MakeGame();
  // Taken after MakeGame and before the action, so the comparison covers precisely what the
  // preview does to the tree.
  const auto before = tree_.Snapshot();
  SetBoxes(game);
  Choose("PreviewAction");
  EXPECT_EQ(tree_.Snapshot(), before);
  QtListWindow* window = OnlyListWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("プレビュー")));
  // The changed charts by default.
  std::vector<std::string> paths = Column(window, ListColumn::kPath);
  // Sorted here so that the test does not depend on the table's initial order.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths,
            (std::vector<std::string>{"song/a.bms", "song/d.bms", "song/e.$$$", "song/f.bms"}));
  // The level table: seen, cleared, disabled before and after, per level and in total.
  auto* levels = In<QTableWidget>(window, "LevelTable");
  // Columns 0 to 16 stand for the levels of the same number, and column 17 holds the total.
  ASSERT_EQ(levels->columnCount(), 18);
  ASSERT_EQ(levels->rowCount(), 4);
  auto cell = [&](int row, int column) { return levels->item(row, column)->text(); };
  EXPECT_EQ(cell(0, 16), QStringLiteral("2"));  // f and g
  EXPECT_EQ(cell(2, 16), QStringLiteral("1"));  // g before
  EXPECT_EQ(cell(3, 16), QStringLiteral("2"));  // both after
  EXPECT_EQ(cell(1, 3), QStringLiteral("1"));   // a is cleared
  EXPECT_EQ(cell(2, 17), QStringLiteral("2"));  // e and g before
  EXPECT_EQ(cell(3, 17), QStringLiteral("4"));  // a, d, f, g after
  EXPECT_TRUE(In<QLabel>(window, "CutShortLabel")->isHidden());
  EXPECT_TRUE(desktop_.shown.empty());
}

TEST_F(ListWindowTest, TheUnmatchedLinesOfAClearRecordWithAByteOrderMarkSayWhy) {
  const std::string game = MakeGame();
  tree_.Write("g/clear.dat",
              "\xEF\xBB\xBF"
              "song\\a.bms\r\ngone\\x.bms\r\n");
  QtListWindow* window = PreviewOf(game);
  ASSERT_NE(window, nullptr);
  auto* notice = In<QLabel>(window, "NoticeLabel");
  EXPECT_TRUE(notice->isHidden());
  auto* filter = In<QComboBox>(window, "FilterBox");
  filter->setCurrentIndex(static_cast<int>(ListFilter::kUnmatched));
  EXPECT_FALSE(notice->isHidden());
  EXPECT_EQ(
      notice->text(),
      QStringLiteral("clear.dat の先頭に UTF-8 の BOM があります。ゲームと同じくバイト列のまま"
                     "読むため、1 行目は譜面に該当しません。"));
  EXPECT_EQ(In<QTableView>(window, "ChartTable")->model()->rowCount(), 2);
  filter->setCurrentIndex(static_cast<int>(ListFilter::kAll));
  EXPECT_TRUE(notice->isHidden());
}

TEST_F(ListWindowTest, HeadersSortAndTheFilterAndSearchNarrow) {
  QtListWindow* window = PreviewOf(MakeGame());
  ASSERT_NE(window, nullptr);
  auto* table = In<QTableView>(window, "ChartTable");
  ClickHeader(window, ListColumn::kLevel);
  EXPECT_EQ(Column(window, ListColumn::kLevel), (std::vector<std::string>{"1", "3", "12", "16"}));
  ClickHeader(window, ListColumn::kLevel);
  EXPECT_EQ(Column(window, ListColumn::kLevel), (std::vector<std::string>{"16", "12", "3", "1"}));

  auto* filter = In<QComboBox>(window, "FilterBox");
  ASSERT_EQ(filter->count(), kListFilterCount);
  EXPECT_EQ(filter->currentText(), QStringLiteral("変わる譜面"));
  filter->setCurrentIndex(static_cast<int>(ListFilter::kAll));
  EXPECT_EQ(table->model()->rowCount(), 7);
  filter->setCurrentIndex(static_cast<int>(ListFilter::kUnreadOrNoLevel));
  EXPECT_EQ(Column(window, ListColumn::kPath), std::vector<std::string>{"song/n.bms"});
  filter->setCurrentIndex(static_cast<int>(ListFilter::kUnmatched));
  ASSERT_EQ(table->model()->columnCount(), 1);
  EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("gone\\x.bms"));
  filter->setCurrentIndex(static_cast<int>(ListFilter::kAll));
  QTest::keyClicks(In<QLineEdit>(window, "SearchEdit"), "A.B");
  EXPECT_EQ(Column(window, ListColumn::kPath), std::vector<std::string>{"song/a.bms"});
  EXPECT_EQ(In<QLabel>(window, "RowCount")->text(), QStringLiteral("1 / 7 行"));
}

TEST_F(ListWindowTest, ExportWritesTheCommandLinesDryRunList) {
  const std::string game = MakeGame();
  QtListWindow* window = PreviewOf(game);
  ASSERT_NE(window, nullptr);
  In<QComboBox>(window, "FilterBox")->setCurrentIndex(static_cast<int>(ListFilter::kAll));
  const struct {
    int filter;
    const char* file;
    const char* option;
  } cases[] = {
      {0, "list.tsv", "--list=tsv"},
      {1, "list.jsonl", "--list=json"},
      // The extension typed names the format, whichever type is chosen.
      {0, "typed.jsonl", "--list=json"},
      {1, "typed.TSV", "--list=tsv"},
      {1, "untyped", "--list=json"},
  };
  for (const auto& c : cases) {
    desktop_.save_answer =
        Desktop::SaveChoice{QString::fromStdString(tree_.Path(c.file)), c.filter};
    QTest::mouseClick(In<QPushButton>(window, "ExportButton"), Qt::LeftButton);
    EXPECT_EQ(desktop_.save_filters.size(), 2);
    EXPECT_EQ(tree_.Read(c.file),
              CliOutput({"--dry-run", "--easy", "3", "--hard", "12", c.option, game}))
        << c.file;
  }
  EXPECT_TRUE(desktop_.shown.empty());
}

// The export refuses the game's own files (its clear.dat, a chart) in the error box, which
// names the file, and writes nothing; the preview's and the last run's lists alike.
TEST_F(ListWindowTest, ExportIntoTheGameDirectoryIsRefusedInABoxThatNamesTheFile) {
  const std::string game = MakeGame();
  SetBoxes(tree_.Path("G"));  // in other letter case, as the platform finds it
  const auto before = tree_.Snapshot();
  for (const char* action : {"PreviewAction", "LastRunAction"}) {
    SCOPED_TRACE(action);
    if (action[0] == 'L') {
      QTest::mouseClick(form_->findChild<QPushButton*>(QStringLiteral("DisableButton")),
                        Qt::LeftButton);
      for (QtListWindow* open : ListWindows()) open->close();
    }
    Choose(action);
    QtListWindow* window = OnlyListWindow();
    ASSERT_NE(window, nullptr);
    const auto files = tree_.Snapshot();
    for (const char* file : {"g/clear.dat", "g/song/b.bms"}) {
      desktop_.shown.clear();
      const std::string path = tree_.Path(file);
      desktop_.save_answer = Desktop::SaveChoice{QString::fromStdString(path), 0};
      QTest::mouseClick(In<QPushButton>(window, "ExportButton"), Qt::LeftButton);
      ASSERT_EQ(desktop_.shown.size(), 1u) << file;
      EXPECT_EQ(desktop_.shown[0].kind, Shown::kError);
      EXPECT_EQ(desktop_.shown[0].text.toStdString(), std::string(listing_texts::kCannotExport) +
                                                          path +
                                                          listing_texts::kInsideTheGameDirectory);
      EXPECT_EQ(tree_.Snapshot(), files) << file;
    }
    window->close();
  }
  EXPECT_EQ(tree_.Snapshot().at("g/clear.dat"), before.at("g/clear.dat"));
}

TEST_F(ListWindowTest, CopyPlacesTheSelectedPaths) {
  QtListWindow* window = PreviewOf(MakeGame());
  ASSERT_NE(window, nullptr);
  auto* table = In<QTableView>(window, "ChartTable");
  table->sortByColumn(static_cast<int>(ListColumn::kPath), Qt::AscendingOrder);
  table->selectRow(0);
  table->selectionModel()->select(table->model()->index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The whole paths, as a file manager or a shell opens them; Ctrl+C where the rows have the
  // focus copies the same (not the current cell).
  const QString game = QString::fromStdString(tree_.Path("g"));
  const QString paths =
      game + QStringLiteral("/song/a.bms\n") + game + QStringLiteral("/song/e.$$$\n");
  QTest::mouseClick(In<QPushButton>(window, "CopyButton"), Qt::LeftButton);
  table->setFocus();
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(desktop_.placed, (std::vector<QString>{paths, paths}));
}

// Esc closes the list window, whatever has the focus in it.
TEST_F(ListWindowTest, EscapeClosesTheListWindow) {
  SetBoxes(MakeGame());
  for (const char* focus : {"ChartTable", "SearchEdit"}) {
    Choose("PreviewAction");
    QtListWindow* window = OnlyListWindow();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* control = In<QWidget>(window, focus);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_TRUE(ListWindows().empty()) << focus;
  }
}

// Where the rows have the focus, Ctrl with a column's number is a click on its header (whose
// sort mark follows; 0 for the tenth); a third click or key goes back to the walk's order.
TEST_F(ListWindowTest, TheKeysSortAsTheHeadersClicksAndAThirdClickGoesBack) {
  QtListWindow* window = PreviewOf(MakeGame());
  ASSERT_NE(window, nullptr);
  auto* table = In<QTableView>(window, "ChartTable");
  QHeaderView* header = table->horizontalHeader();
  EXPECT_EQ(header->toolTip().toStdString(), listing_texts::kSortHelp);
  const std::vector<std::string> walk = Column(window, ListColumn::kLevel);
  const std::vector<std::string> up = {"1", "3", "12", "16"}, down = {"16", "12", "3", "1"};
  ASSERT_NE(walk, up);
  const int level = static_cast<int>(ListColumn::kLevel);
  auto press = [&](int digit) {
    table->setFocus();
    QTest::keyClick(table, static_cast<Qt::Key>(Qt::Key_0 + digit), Qt::ControlModifier);
  };
  const std::vector<std::string>* orders[] = {&up, &down, &walk};
  for (bool by_key : {false, true}) {
    for (const std::vector<std::string>* order : orders) {
      if (by_key) {
        press(level + 1);
      } else {
        ClickHeader(window, ListColumn::kLevel);
      }
      EXPECT_EQ(Column(window, ListColumn::kLevel), *order) << by_key;
      EXPECT_EQ(header->sortIndicatorSection(), order == &walk ? -1 : level) << by_key;
    }
  }
  // Ctrl+0 is the tenth column's key.
  press(0);
  EXPECT_EQ(header->sortIndicatorSection(), kListColumnCount - 1);
  press(0);
  press(0);
  EXPECT_EQ(Column(window, ListColumn::kLevel), walk);
  EXPECT_EQ(header->sortIndicatorSection(), -1);
}

// The per-level table's columns hold their numbers: six digits at 146,000 charts of a level.
TEST_F(ListWindowTest, TheLevelTableHoldsItsNumbers) {
  auto listing = std::make_shared<RunListing>(platform_);
  for (int chart = 0; chart < 146000; ++chart) listing->Add(KeptChartAt(5));
  JobRunner runner;
  QtListWindow* window = ShowRunListing(listing, runner);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* levels = In<QTableWidget>(window, "LevelTable");
  for (int column = 0; column < levels->columnCount(); ++column) {
    for (int row = 0; row < levels->rowCount(); ++row) {
      const QString text = levels->item(row, column)->text();
      EXPECT_GE(levels->columnWidth(column), levels->fontMetrics().horizontalAdvance(text) + 8)
          << row << " " << column << " " << text.toStdString();
    }
  }
  EXPECT_EQ(levels->item(0, 5)->text(), QStringLiteral("146000"));
  // However narrow the window is made.
  window->resize(300, 400);
  QApplication::processEvents();
  EXPECT_GE(levels->columnWidth(5), levels->fontMetrics().horizontalAdvance("146000") + 8);
  EXPECT_GE(levels->width(), levels->columnWidth(5) * levels->columnCount() / 2);
  window->close();
}

TEST_F(ListWindowTest, ASmallLibrarysLevelTableIsWholeInTheWindowAsItOpens) {
  auto listing = std::make_shared<RunListing>(platform_);
  for (int32_t level = 0; level <= 16; ++level) listing->Add(KeptChartAt(level));
  JobRunner runner;
  QtListWindow* window = ShowRunListing(listing, runner);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QApplication::processEvents();
  auto* levels = In<QTableWidget>(window, "LevelTable");
  const int total = levels->columnCount() - 1;  // 計, the last
  EXPECT_LE(levels->columnViewportPosition(total) + levels->columnWidth(total),
            levels->viewport()->width());
  EXPECT_LE(levels->width(), window->width());
  window->close();
}

TEST_F(ListWindowTest, APreviewMakesTheRunButtonsChecksFirst) {
  tree_.MakeDir("nogame");
  const struct {
    std::string dir;
    QString text;
  } cases[] = {
      {tree_.Path("none"), QStringLiteral("指定されたディレクトリは存在しません")},
      {tree_.Path("nogame"),
       QString::fromStdString(tree_.Path("nogame")) + QStringLiteral("\\clear.datが存在しません")},
  };
  for (const auto& c : cases) {
    // The recorder keeps adding to its list, so it is emptied for each case.
    desktop_.shown.clear();
    SetBoxes(c.dir);
    Choose("PreviewAction");
    ASSERT_EQ(desktop_.shown.size(), 1u);
    EXPECT_EQ(desktop_.shown[0].kind, Shown::kMessage);
    EXPECT_EQ(desktop_.shown[0].title, QStringLiteral("Lumwick"));
    EXPECT_EQ(desktop_.shown[0].text, c.text);
    EXPECT_EQ(desktop_.shown[0].owner, form_.get());
  }
  EXPECT_TRUE(ListWindows().empty());
}

TEST_F(ListWindowTest, CancelInTheProgressWindowStopsAPreviewWithoutAWord) {
  SetBoxes(MakeGame());
  // The walk waits at the game directory until the test has pressed Cancel.
  std::promise<void> cancelled;
  // A shared future can be copied, which std::function needs of the lambda that captures it, and
  // it can be waited on more than once.
  std::shared_future<void> go_on = cancelled.get_future().share();
  platform_.on_open_directory = [go_on] { go_on.wait(); };
  QMenu* menu = RightClick(nullptr);
  ASSERT_EQ(menu, form_->context_menu());
  menu->close();
  // Triggered directly because Choose would wait for the end of a job that cannot end before the
  // promise is set.
  form_->context_menu()->findChild<QAction*>(QStringLiteral("PreviewAction"))->trigger();
  ASSERT_TRUE(form_->runner().busy());
  QDialog* progress = form_->runner().progress();
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(progress->windowModality(), Qt::ApplicationModal);
  auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("CancelButton"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
  QTest::mouseClick(cancel, Qt::LeftButton);
  // Must come after the click. If the walk were let go earlier, it could finish before Cancel was
  // pressed.
  cancelled.set_value();
  WaitForWork();
  // Cleared only after the job has ended, when the walk's thread no longer reads it.
  platform_.on_open_directory = nullptr;
  EXPECT_EQ(form_->runner().progress(), nullptr);
  EXPECT_TRUE(ListWindows().empty());
  EXPECT_TRUE(desktop_.shown.empty());
}

TEST_F(ListWindowTest, TheListsRunButtonRunsAndBecomesTheLastRun) {
  const std::string game = MakeGame();
  QtListWindow* window = PreviewOf(game);
  ASSERT_NE(window, nullptr);
  auto* run = In<QPushButton>(window, "RunButton");
  ASSERT_TRUE(run->isVisible());
  QTest::mouseClick(run, Qt::LeftButton);
  WaitForWork();
  for (const char* name : {"a.$$$", "b.bms", "d.$$$", "e.bms", "f.$$$", "g.$$$"}) {
    EXPECT_TRUE(tree_.Exists(std::string("g/song/") + name)) << name;
  }
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("実行結果")));
  EXPECT_FALSE(run->isVisible());
  // The last run's list is the one this run made.
  Choose("LastRunAction");
  std::vector<QtListWindow*> windows = ListWindows();
  ASSERT_EQ(windows.size(), 2u);
  QtListWindow* last = windows[0] == window ? windows[1] : windows[0];
  std::vector<std::string> paths = Column(last, ListColumn::kPath);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths,
            (std::vector<std::string>{"song/a.bms", "song/d.bms", "song/e.$$$", "song/f.bms"}));
}

TEST_F(ListWindowTest, TheRunButtonOfTheMainWindowFeedsTheLastRun) {
  const std::string game = MakeGame();
  SetBoxes(game);
  QTest::mouseClick(form_->findChild<QPushButton*>(QStringLiteral("DisableButton")),
                    Qt::LeftButton);
  // Checked without WaitForWork, since a run from this button is over when the click returns.
  EXPECT_TRUE(tree_.Exists("g/song/a.$$$"));
  Choose("LastRunAction");
  QtListWindow* window = OnlyListWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("実行結果")));
  EXPECT_FALSE(In<QPushButton>(window, "RunButton")->isVisible());
  // The four charts the run changed: a, d, e and f.
  EXPECT_EQ(Column(window, ListColumn::kPath).size(), 4u);
}

TEST_F(ListWindowTest, RestoringEverythingAsksWithTheCountThenRestoresAndLists) {
  const std::string game = MakeGame();
  SetBoxes(game, "3", "12");
  // The refusal has to come first, because the confirmed round leaves nothing disabled to count.
  for (bool confirmed : {false, true}) {
    SCOPED_TRACE(confirmed);
    desktop_.shown.clear();
    desktop_.confirm_answer = confirmed;
    Choose("RestoreAllAction");
    ASSERT_EQ(desktop_.shown.size(), 1u);
    EXPECT_EQ(desktop_.shown[0].kind, Shown::kConfirm);
    // The two are e and g, counted from the files and not from the levels in the boxes.
    EXPECT_EQ(desktop_.shown[0].text,
              QStringLiteral("いま無効化されている譜面は 2 個です。すべて元に戻しますか？"));
    // A refusal leaves the files as they were and opens no list.
    if (!confirmed) {
      EXPECT_TRUE(tree_.Exists("g/song/e.$$$"));
      EXPECT_TRUE(ListWindows().empty());
    }
  }
  for (const char* name : {"a", "b", "d", "e", "f", "g", "n"}) {
    // g comes back although its 16 is above the hard level: restoring does not apply the levels.
    EXPECT_TRUE(tree_.Exists(std::string("g/song/") + name + ".bms")) << name;
  }
  QtListWindow* window = OnlyListWindow();
  ASSERT_NE(window, nullptr);
  std::vector<std::string> paths = Column(window, ListColumn::kPath);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"song/e.$$$", "song/g.$$$"}));
}

// What the charts' headers say, in the window of a system of each code page: the columns,
// the search and the sort by title.
class TitledListWindowTest : public ListWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  TitledListWindowTest() : ListWindowTest(GetParam()) {}
  // A window of the titled charts, every chart shown.
  QtListWindow* Open() {
    auto list = std::make_unique<ListWindow>("Lumwick",
                                             testing::ListingOf(platform_, testing::TitledCharts()),
                                             ListKind::kPreview, nullptr);
    auto* window = new QtListWindow(desktop_, runner_, std::move(list), form_.get());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    In<QComboBox>(window, "FilterBox")->setCurrentIndex(static_cast<int>(ListFilter::kAll));
    return window;
  }
  static std::vector<std::string> Names(QtListWindow* window) {
    std::vector<std::string> names;
    for (const std::string& path : Column(window, ListColumn::kPath)) {
      names.push_back(path.substr(path.rfind('/') + 1));
    }
    return names;
  }
  JobRunner runner_;
};
INSTANTIATE_TEST_SUITE_P(CodePages, TitledListWindowTest, ::testing::Values(65001, 932));

TEST_P(TitledListWindowTest, ShowsTitleArtistAndGenreBesideThePath) {
  QtListWindow* window = Open();
  auto* table = In<QTableView>(window, "ChartTable");
  QAbstractItemModel* model = table->model();
  ASSERT_EQ(model->columnCount(), kListColumnCount);
  QStringList headers;
  for (int column = 0; column < model->columnCount(); ++column) {
    headers << model->headerData(column, Qt::Horizontal).toString();
  }
  EXPECT_EQ(headers.mid(0, 3),
            (QStringList{QStringLiteral("パス"), QStringLiteral("曲名"), QStringLiteral("☆")}));
  EXPECT_EQ(headers[static_cast<int>(ListColumn::kArtist)], QStringLiteral("アーティスト"));
  EXPECT_EQ(headers[static_cast<int>(ListColumn::kGenre)], QStringLiteral("ジャンル"));
  EXPECT_EQ(Column(window, ListColumn::kTitle)[0], "星の夜 [ANOTHER B]");
  EXPECT_EQ(Column(window, ListColumn::kArtist)[4], "別の人");
  EXPECT_EQ(Column(window, ListColumn::kGenre)[1], "Drum'n'Bass");
  EXPECT_EQ(Column(window, ListColumn::kPath)[1], "Pack/青い雨/7key.bms");
  // The path, the title and what the run does in sight as the window opens; the title wider
  // than the genre.
  const int title = static_cast<int>(ListColumn::kTitle);
  const int rule = static_cast<int>(ListColumn::kRule);
  EXPECT_LT(table->columnViewportPosition(rule) + table->columnWidth(rule),
            table->viewport()->width());
  EXPECT_GT(table->columnWidth(title), table->columnWidth(static_cast<int>(ListColumn::kGenre)));
  EXPECT_EQ(In<QLineEdit>(window, "SearchEdit")->placeholderText(),
            QStringLiteral("曲名・アーティスト・パスの一部"));
}

TEST_P(TitledListWindowTest, SearchFindsByTitleOrArtistAndTheTitleHeaderSortsBySongAndLevel) {
  QtListWindow* window = Open();
  auto* table = In<QTableView>(window, "ChartTable");
  QHeaderView* header = table->horizontalHeader();
  const int title = static_cast<int>(ListColumn::kTitle);
  using Files = std::vector<std::string>;
  ClickHeader(window, ListColumn::kTitle);
  EXPECT_EQ(Names(window), (Files{"e.bms", "n.bms", "s.bms", "light.bms", "7key.bms", "x.bms",
                                  "normal.bms", "hyper.bms", "another_b.bms", "another.bms"}));
  EXPECT_EQ(header->sortIndicatorSection(), title);
  auto* search = In<QLineEdit>(window, "SearchEdit");
  QTest::keyClicks(search, "SATO");
  EXPECT_EQ(Names(window), (Files{"normal.bms", "hyper.bms", "another_b.bms", "another.bms"}));
  EXPECT_EQ(In<QLabel>(window, "RowCount")->text(), QStringLiteral("4 / 10 行"));
  search->setText(QStringLiteral("星の夜 [H"));
  EXPECT_EQ(Names(window), Files{"hyper.bms"});
  search->setText(QStringLiteral("rain"));
  ClickHeader(window, ListColumn::kTitle);  // the other way round
  EXPECT_EQ(Names(window), (Files{"7key.bms", "light.bms"}));
}

// The list window in code page 932, the window a Japanese locale gives.
class ListWindowInCodePage932Test : public ListWindowTest {
 protected:
  ListWindowInCodePage932Test() : ListWindowTest(932) {}
  // `charts` charts below `dir`: a third named in Japanese, a third with letters code page
  // 932 lacks ("café"), a third in ASCII; every level, some hidden, some cleared.
  void WriteGame(const std::string& dir, int charts) {
    static const char* const kStems[] = {"曲", "café", "song"};
    std::string clear;
    for (int i = 0; i < charts; ++i) {
      const std::string folder = "p" + std::to_string(i / 100);
      const std::string stem = kStems[i % 3] + std::to_string(i);
      tree_.Write(dir + "/" + folder + "/" + stem + (i % 7 == 0 ? ".$$$" : ".bms"),
                  Chart("#PLAYLEVEL " + std::to_string(i % 17)));
      if (i % 3 != 1 && i % 4 == 0) clear += platform_.FromUtf8(folder + "\\" + stem + ".bms\r\n");
    }
    tree_.Write(dir + "/clear.dat", clear);
  }
  // The files below `dir`, by their paths below it.
  std::map<std::string, std::string> FilesBelow(const std::string& dir) const {
    std::map<std::string, std::string> files;
    for (const auto& [path, content] : tree_.Snapshot()) {
      if (path.starts_with(dir + "/")) files[path.substr(dir.size() + 1)] = content;
    }
    return files;
  }
};

// As dragging the progress window over the preview does, the preview is redrawn throughout
// the run, and its cells read: the run still renames what the command line renames. More
// charts: LUMWICK_GUI_RUN_CHARTS=N.
TEST_F(ListWindowInCodePage932Test, ARunWithThePreviewRedrawnThroughoutRenamesAsTheCommandLine) {
  const int charts = qEnvironmentVariableIsSet("LUMWICK_GUI_RUN_CHARTS")
                         ? qEnvironmentVariableIntValue("LUMWICK_GUI_RUN_CHARTS")
                         : 3000;
  WriteGame("g", charts);
  WriteGame("copy", charts);
  std::ostringstream out, err;
  ASSERT_EQ(RunCli(testing::SystemPlatformIn(932),
                   {"--easy", "3", "--hard", "9", tree_.Path("copy")}, out, err),
            0)
      << err.str();
  const std::map<std::string, std::string> by_the_command_line = FilesBelow("copy");
  ASSERT_NE(by_the_command_line, FilesBelow("g"));  // the run renames

  SetBoxes(tree_.Path("g"), "3", "9");
  Choose("PreviewAction");
  QtListWindow* window = OnlyListWindow();
  ASSERT_NE(window, nullptr);
  In<QComboBox>(window, "FilterBox")->setCurrentIndex(static_cast<int>(ListFilter::kAll));
  auto* table = In<QTableView>(window, "ChartTable");
  ASSERT_EQ(table->model()->rowCount(), charts);
  int redrawn = 0;
  QTimer redraw;
  QObject::connect(&redraw, &QTimer::timeout, [&] {
    // Every cell read, and the view painted again (the model of the list shown: the run's,
    // once it has ended).
    QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      for (int column = 0; column < model->columnCount(); ++column) {
        model->index(row, column).data();
      }
    }
    table->viewport()->repaint();
    redrawn += form_->runner().busy();
  });
  redraw.start(2);
  QTest::mouseClick(In<QPushButton>(window, "RunButton"), Qt::LeftButton);
  WaitForWork();
  redraw.stop();
  EXPECT_GT(redrawn, 0) << "redrawn during the run";
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("実行結果")));
  const std::map<std::string, std::string> by_the_window = FilesBelow("g");
  std::vector<std::string> differ;
  for (const auto* files : {&by_the_window, &by_the_command_line}) {
    for (const auto& [path, content] : *files) {
      const auto* other = files == &by_the_window ? &by_the_command_line : &by_the_window;
      if (!other->contains(path) || other->at(path) != content) differ.push_back(path);
    }
  }
  EXPECT_EQ(by_the_window.size(), by_the_command_line.size());
  EXPECT_TRUE(differ.empty()) << differ.size() << " names differ, such as " << differ.front();
}

// A list shown after another leaves nothing of the first behind: the table's selection
// model of the old rows goes with them.
TEST_F(ListWindowTest, ARunShownInThePreviewsWindowLeavesNoOldSelectionBehind) {
  QtListWindow* window = PreviewOf(MakeGame());
  ASSERT_NE(window, nullptr);
  auto* table = In<QTableView>(window, "ChartTable");
  EXPECT_EQ(table->findChildren<QItemSelectionModel*>(Qt::FindDirectChildrenOnly).size(), 1);
  QTest::mouseClick(In<QPushButton>(window, "RunButton"), Qt::LeftButton);
  WaitForWork();
  EXPECT_EQ(window->windowTitle().toStdString(),
            std::string(listing_texts::kRunTitle) + " - Lumwick");
  EXPECT_EQ(table->findChildren<QItemSelectionModel*>(Qt::FindDirectChildrenOnly).size(), 1);
  EXPECT_EQ(window->findChildren<ListingTableModel*>().size(), 1);
}

// The rows are told anew only where the search changes what they hold: a text that differs
// only in the case of its ASCII letters keeps the selection.
TEST_F(ListWindowTest, ASearchThatChangesNothingKeepsTheRowsAndTheSelection) {
  QtListWindow* window = PreviewOf(MakeGame());
  ASSERT_NE(window, nullptr);
  In<QComboBox>(window, "FilterBox")->setCurrentIndex(static_cast<int>(ListFilter::kAll));
  auto* search = In<QLineEdit>(window, "SearchEdit");
  auto* table = In<QTableView>(window, "ChartTable");
  search->setText(QStringLiteral("song"));
  ASSERT_EQ(table->model()->rowCount(), 7);
  int resets = 0;
  QObject::connect(table->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
  table->selectRow(2);
  search->setText(QStringLiteral("SONG"));
  search->setText(QStringLiteral("Song"));
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
  search->setText(QStringLiteral("song/a"));
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(table->model()->rowCount(), 1);
}

}  // namespace
}  // namespace lumwick
