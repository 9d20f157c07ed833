/*
 * Drives the main window as a user would: texts go into its edits, buttons are clicked, and then
 * the chart files in a temporary tree, the clipboard, the settings file and the recorded boxes are
 * compared with what should be left. The window works on WindowPlatform, which reaches real files
 * but lets a test inject failures or look in at chosen moments, and on RecordingDesktop, which
 * records boxes instead of showing them. A run is over when the click returns, so results are
 * checked at once. Settings are loaded at creation and saved at destruction, so the tests end the
 * window with form_.reset() before reading the file.
 */
#include "gui/qt_main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording_desktop.h"
#include "run/errors.h"
#include "support/fault_platform.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::Faults;
using testing::RecordingDesktop;
using testing::TempTree;
using Shown = RecordingDesktop::Shown;

// The real platform, run from an executable of the test's choosing, with faults where asked
// and a look into the window whenever the walk lists a directory.
class WindowPlatform : public testing::FaultPlatform {
 public:
  WindowPlatform(Platform& inner, Faults faults, std::string executable)
      : FaultPlatform(inner, std::move(faults)), executable_(std::move(executable)) {}
  // The box title and the settings file both follow from this path: app/MyTool.Exe gives the title
  // "Mytool", and gone/MyTool.Exe gives gone/mytool.ini. The tests create no file at the path
  // itself.
  std::string ExecutablePath() const override { return executable_; }
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override {
    // The hook runs before the call is passed on, so one that throws keeps the directory from
    // being opened at all. An empty hook is skipped, which lets a test set or clear it between
    // runs on the same window.
    if (on_open_directory) on_open_directory(path);
    return FaultPlatform::OpenDirectory(path);
  }
  FileBytes ReadWholeFile(const std::string& path) override {
    if (on_read_whole_file) on_read_whole_file(path);
    return FaultPlatform::ReadWholeFile(path);
  }
  std::function<void(const std::string&)> on_open_directory;
  std::function<void(const std::string&)> on_read_whole_file;

 private:
  std::string executable_;
};

// The level report for the given counts (level -> sum, cleared, disabled).
QString Report(const std::map<int, std::array<int, 3>>& counts) {
  // The expected text is spelled out here rather than taken from the program, so a change to the
  // header, the tabs or the CRLF line ends shows up as a failure.
  QString report = QStringLiteral("Level\tSum\tCleared\tDisabled\r\n");
  // The report has 17 rows, 0 to 16, whether or not a level has charts. With counts of {{3, {1, 1,
  // 1}}}, row 3 reads 3, 1, 1, 1 and each other row has three zeros after its level.
  for (int level = 0; level <= 16; ++level) {
    auto it = counts.find(level);
    std::array<int, 3> c = it == counts.end() ? std::array<int, 3>{0, 0, 0} : it->second;
    report += QStringLiteral("%1\t%2\t%3\t%4\r\n").arg(level).arg(c[0]).arg(c[1]).arg(c[2]);
  }
  return report;
}

Faults ChartUnreadable(const std::string& name) {
  Faults faults;
  // The name is captured by value because the lambda lives on in the platform after this function
  // has returned. The code 5 is given for that one entry and 0, no error, for the others.
  faults.open_error = [name](const DirEntry& entry) { return entry.name == name ? 5 : 0; };
  return faults;
}

Faults RecordUnreadable(int code) {
  Faults faults;
  // Zero in this field stands for no fault, and the error test relies on that when it asks whether
  // a case had an unreadable record.
  faults.read_whole_file_error = code;
  return faults;
}

class QtMainWindowTest : public ::testing::Test {
 protected:
  // Settings are written beside the executable, and a missing directory is not created for them,
  // so the default one has to exist before a window is destroyed.
  QtMainWindowTest() { tree_.MakeDir("app"); }

  QtMainWindow& MakeForm(Faults faults = {}, const std::string& executable = "app/Lumwick") {
    // The platform is made before the window that uses it. Calling this while an old window is
    // alive would replace the platform under it, and that window still has settings to save, so
    // reset form_ first.
    platform_ = std::make_unique<WindowPlatform>(real_, std::move(faults), tree_.Path(executable));
    form_ = std::make_unique<QtMainWindow>(*platform_, desktop_);
    return *form_;
  }
  QtMainWindow& ShowForm(Faults faults = {}, const std::string& executable = "app/Lumwick") {
    MakeForm(std::move(faults), executable);
    form_->show();
    // An EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns something. Find() has the same limit.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    return *form_;
  }

  template <typename Control>
  Control* Find(const char* name) {
    auto* control = form_->findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
  QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
  QCheckBox* ReportCheckBox() { return Find<QCheckBox>("LogCheckBox"); }
  // The click goes through Qt's event handling, so the button's own handler does the work, and it
  // has finished when this returns.
  void Click(const char* button) { QTest::mouseClick(Button(button), Qt::LeftButton); }
  bool ButtonsEnabled() {
    return Button("SelectButton")->isEnabled() && Button("DisableButton")->isEnabled();
  }

  // A game directory whose run with easy level 3 and hard level 12 disables a.bms, d.bms
  // and f.bms, and restores e.$$$.
  std::string MakeGame(const std::string& dir = "g") {
    // The record names charts with backslashes and CRLF line ends, while the tree uses slashes.
    // The third entry differs from song/c.bms in case and must still match: the report expects one
    // cleared chart at level 12, and that is c.
    tree_.Write(dir + "/clear.dat", "song\\a.bms\r\nsong\\b.bms\r\nSONG\\C.BMS\r\n");
    tree_.Write(dir + "/song/a.bms", Chart("#PLAYLEVEL 3"));   // cleared, at the easy level
    tree_.Write(dir + "/song/b.bms", Chart("#PLAYLEVEL 5"));   // cleared, above it
    tree_.Write(dir + "/song/c.bms", Chart("#PLAYLEVEL 12"));  // cleared, hard
    tree_.Write(dir + "/song/d.bms", Chart("#PLAYLEVEL 12"));  // uncleared, at the hard level
    tree_.Write(dir + "/song/e.$$$", Chart("#PLAYLEVEL 1"));   // uncleared, disabled before
    tree_.Write(dir + "/song/f.bms", Chart("#PLAYLEVEL 16"));  // uncleared, above it
    return tree_.Path(dir);
  }
  void ExpectGameRun(const std::string& dir = "g") {
    // With easy 3 and hard 12, a (cleared, 3 <= 3), d (uncleared, 12 >= 12) and f (uncleared, 16
    // >= 12) are disabled. b stays because 5 > 3, c because the hard level applies to uncleared
    // charts only, and e comes back because 1 < 12. Both limits are inclusive.
    for (const char* name : {"a.$$$", "b.bms", "c.bms", "d.$$$", "e.bms", "f.$$$"}) {
      EXPECT_TRUE(tree_.Exists(dir + "/song/" + name)) << name;
    }
  }
  static QString GameReport() {
    // Level 12 holds c and d: a sum of 2, with c the cleared one and d the disabled one. Level 1
    // is e, which is counted although its file was named e.$$$ when the run began.
    return Report(
        {{1, {1, 0, 0}}, {3, {1, 1, 1}}, {5, {1, 1, 0}}, {12, {2, 1, 1}}, {16, {1, 0, 1}}});
  }
  void StartRun(const std::string& game_dir, const char* easy = "3", const char* hard = "12") {
    // All three edits are set on each run, so a second run on the same window takes nothing over
    // from the first.
    Edit("DirEdit")->setText(QString::fromStdString(game_dir));
    Edit("EasyEdit")->setText(QString::fromUtf8(easy));
    Edit("HardEdit")->setText(QString::fromUtf8(hard));
    Click("DisableButton");
  }

  // Members are destroyed in reverse order, so the window goes first and can still save through
  // the platform, report to the desktop and write into the tree. Moving form_ above any of them
  // would break that.
  TempTree tree_;
  Platform& real_ = testing::SystemPlatformIn(65001);
  RecordingDesktop desktop_;
  std::unique_ptr<WindowPlatform> platform_;
  std::unique_ptr<QtMainWindow> form_;
};

TEST_F(QtMainWindowTest, ControlsFollowTheLayoutTable) {
  MakeForm();
  const struct {
    const char* name;
    const char* class_name;
    QRect geometry;
    const char* text;
  } layout[] = {
      {"Label1", "QLabel", {8, 14, 80, 12}, "BM98 Directory"},
      {"Label2", "QLabel", {8, 48, 12, 12}, "☆"},
      {"Label3", "QLabel", {64, 48, 158, 12}, "個以下の攻略済みデータと、☆"},
      {"Label4", "QLabel", {264, 48, 185, 12}, "個以上の未攻略データを無効化する"},
      {"DirEdit", "QLineEdit", {96, 11, 356, 20}, ""},
      {"SelectButton", "QPushButton", {465, 8, 75, 25}, "選択"},
      {"EasyEdit", "QLineEdit", {24, 44, 33, 20}, "0"},
      {"HardEdit", "QLineEdit", {224, 44, 33, 20}, "17"},
      {"DisableButton", "QPushButton", {464, 40, 75, 25}, "実行"},
      {"LogCheckBox", "QCheckBox", {8, 80, 177, 17}, "ログをクリップボードに書き出す"},
  };
  // Created in the layout's order, and nothing else.
  QList<QWidget*> children = form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // This must be an ASSERT, since the loop below indexes the children by table row. Qt lists
  // children in the order they were added, which is how the creation order is checked.
  ASSERT_EQ(children.size(), static_cast<qsizetype>(std::size(layout)));
  for (std::size_t i = 0; i < std::size(layout); ++i) {
    const auto& row = layout[i];
    QWidget* control = children[static_cast<qsizetype>(i)];
    EXPECT_EQ(control->objectName(), QString::fromLatin1(row.name));
    EXPECT_STREQ(control->metaObject()->className(), row.class_name) << row.name;
    if (auto* label = qobject_cast<QLabel*>(control)) {
      // A label keeps its place and is never narrower than designed; its caption is whole in
      // the face at hand, drawn at most a little tighter than the window's font.
      EXPECT_EQ(label->pos(), row.geometry.topLeft()) << row.name;
      EXPECT_EQ(label->height(), row.geometry.height()) << row.name;
      EXPECT_GE(label->width(), row.geometry.width()) << row.name;
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << row.name;
      // The whole font cannot be compared for a label, because its letter spacing may differ from
      // the window's. Family and pixel size are compared one by one instead, and the spacing is
      // held between -1.5 and 0.
      const QFont font = label->font();
      EXPECT_LE(font.letterSpacing(), 0) << row.name;
      EXPECT_GE(font.letterSpacing(), -1.5) << row.name;
      EXPECT_EQ(font.family(), form_->font().family()) << row.name;
      EXPECT_EQ(font.pixelSize(), form_->font().pixelSize()) << row.name;
    } else {
      EXPECT_EQ(control->geometry(), row.geometry) << row.name;
      EXPECT_EQ(control->font(), form_->font()) << row.name;
    }
    QString text = QString::fromUtf8(row.text);
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_EQ(label->text(), text);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      EXPECT_EQ(edit->text(), text) << row.name;
      // A QLineEdit stops at 32767 characters unless told otherwise, so the window has to raise
      // the limit itself.
      EXPECT_EQ(edit->maxLength(), std::numeric_limits<int>::max()) << row.name;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      EXPECT_EQ(button->text(), text) << row.name;
      // In a Qt button caption an ampersand marks a shortcut letter, so its absence means the
      // buttons have no Alt key.
      EXPECT_FALSE(button->text().contains(u'&')) << row.name;
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      // Enter in a dialog's edit presses its default button. With both flags off, that cannot
      // start a run that renames files.
      EXPECT_FALSE(button->isDefault()) << row.name;
      EXPECT_FALSE(button->autoDefault()) << row.name;
    }
  }
  EXPECT_TRUE(ReportCheckBox()->isChecked());
  EXPECT_EQ(ReportCheckBox()->layoutDirection(), Qt::LeftToRight);  // the caption on the right
  // No label touches the control to its right (its designed gap, when that is smaller).
  const struct {
    const char* label;
    const char* next;
    int gap;
  } rows[] = {{"Label1", "DirEdit", 4},
              {"Label2", "EasyEdit", 4},
              {"Label3", "HardEdit", 2},
              {"Label4", "DisableButton", 4}};
  for (const auto& row : rows) {
    QWidget* label = Find<QLabel>(row.label);
    QWidget* next = Find<QWidget>(row.next);
    // QRect::right() is left + width - 1, hence the + 1. At its designed width Label1 ends at 8 +
    // 80 = 88, and 88 + 4 <= 96 leaves it 4 pixels to grow. Label3 ends at 64 + 158 = 222, and 222
    // + 2 = 224 is just where HardEdit starts, so it cannot widen at all and a wide face must be
    // tightened instead.
    EXPECT_LE(label->geometry().right() + 1 + row.gap, next->x()) << row.label;
  }
}

TEST_F(QtMainWindowTest, TheWindowIsAFixedDialogFrame) {
  QtMainWindow& form = ShowForm();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumwick"));
  EXPECT_EQ(form.size(), QSize(558, 107));
  EXPECT_EQ(form.minimumSize(), QSize(558, 107));
  EXPECT_EQ(form.maximumSize(), QSize(558, 107));
  EXPECT_EQ(form.pos(), QPoint(192, 107));
  Qt::WindowFlags flags = form.windowFlags();
  // The mask separates the window type from the hint bits that share the same value, so the type
  // can be compared exactly.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  // The designed face is not on Linux; the IPA font that matches its metrics stands in.
  QFontInfo font(form.font());
  // QFontInfo tells which font is really in use, not the one asked for, so this fails on a machine
  // where the font is not installed.
  EXPECT_EQ(font.family(), QStringLiteral("IPAPGothic"));
  EXPECT_EQ(font.pixelSize(), 12);
  EXPECT_FALSE(font.bold());
  EXPECT_FALSE(font.italic());
}

TEST_F(QtMainWindowTest, DirEditHasTheFocusFirstAndTabFollowsTheLayout) {
  QtMainWindow& form = ShowForm();
  form.activateWindow();
  // QApplication::focusWidget() is null while no window of the program is active, and the key
  // presses below need a target.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(QApplication::focusWidget(), Edit("DirEdit"));
  QStringList order;
  // Six presses visit the six controls that take the focus, skip the labels and end on DirEdit
  // again, which shows that the order wraps round.
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(order, (QStringList{"SelectButton", "EasyEdit", "HardEdit", "DisableButton",
                                "LogCheckBox", "DirEdit"}));
}

TEST_F(QtMainWindowTest, ARunRenamesChartsAndPutsTheReportOnTheClipboard) {
  const std::string game = MakeGame();
  // A known text is put there first, so that the report found afterwards can only have come from
  // the run.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  ShowForm();
  StartRun(game);
  ExpectGameRun();
  EXPECT_TRUE(desktop_.shown.empty());
  ASSERT_EQ(desktop_.placed.size(), 1u);
  EXPECT_EQ(desktop_.placed[0], GameReport());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), GameReport());
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
  EXPECT_TRUE(ButtonsEnabled());

  // The next run decides every chart afresh: with easy level -1 and hard level 17 nothing is
  // disabled and everything comes back.
  StartRun(game, "-1", "17");
  for (const char* name : {"a.bms", "b.bms", "c.bms", "d.bms", "e.bms", "f.bms"}) {
    EXPECT_TRUE(tree_.Exists(std::string("g/song/") + name)) << name;
  }
  // Level 3 still counts one cleared chart, although the file was a.$$$ when this run began. A
  // disabled chart is therefore matched with the record under its .bms name, and without that a
  // second run would forget what was cleared.
  EXPECT_EQ(
      QGuiApplication::clipboard()->text(),
      Report({{1, {1, 0, 0}}, {3, {1, 1, 0}}, {5, {1, 1, 0}}, {12, {2, 1, 0}}, {16, {1, 0, 0}}}));
}

TEST_F(QtMainWindowTest, WithoutTheTickTheClipboardIsLeftAlone) {
  const std::string game = MakeGame();
  ShowForm();
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  ReportCheckBox()->setChecked(false);
  StartRun(game);
  ExpectGameRun();
  // The recording desktop notes a text before it decides whether to refuse it, so an empty list
  // means the window never tried.
  EXPECT_TRUE(desktop_.placed.empty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(QtMainWindowTest, ButtonsAreDisabledForTheWholeWalkAndTheFocusIsGone) {
  const std::string game = MakeGame();
  struct Seen {
    bool select_enabled;
    bool disable_enabled;
    QWidget* focus;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    // This is the window's own focus child, which does not depend on whether the window is active,
    // unlike QApplication::focusWidget().
    seen.push_back({Button("SelectButton")->isEnabled(), Button("DisableButton")->isEnabled(),
                    form_->focusWidget()});
  };
  // Looked at as the walk starts and before each chart is read.
  Faults faults;
  faults.before_open = [&](const DirEntry&) { look(); };
  ShowForm(faults);
  // This hook can be set only now, because ShowForm() creates the platform. The fault above is
  // handed to the platform's constructor, so it had to be filled in before.
  platform_->on_open_directory = [&](const std::string&) { look(); };
  StartRun(game);
  // The game directory (once for the run's list, once for the walk), then six charts.
  ASSERT_EQ(seen.size(), 8u);
  for (const Seen& s : seen) {
    EXPECT_FALSE(s.select_enabled);
    EXPECT_FALSE(s.disable_enabled);
    EXPECT_EQ(s.focus, nullptr);
  }
  ExpectGameRun();
  EXPECT_TRUE(ButtonsEnabled());
  // The clicked button lost the focus to no other control, and does not get it back.
  EXPECT_EQ(form_->focusWidget(), nullptr);
}

TEST_F(QtMainWindowTest, FailedChecksShowTheMessageBoxUnderTheApplicationTitle) {
  tree_.MakeDir("nogame");
  tree_.Write("afile", "x");
  ShowForm({}, "app/MyTool.Exe");
  int walks = 0;
  // Counting the directory listings shows that the checks come first: a run that fails one ends
  // before any chart could be renamed.
  platform_->on_open_directory = [&](const std::string&) { ++walks; };
  const struct {
    std::string dir;
    QString text;
  } cases[] = {
      {"", QStringLiteral("指定されたディレクトリは存在しません")},
      {tree_.Path("afile"), QStringLiteral("指定されたディレクトリは存在しません")},
      {tree_.Path("nogame"),
       QString::fromStdString(tree_.Path("nogame")) + QStringLiteral("\\clear.datが存在しません")},
  };
  for (const auto& c : cases) {
    desktop_.shown.clear();
    StartRun(c.dir);
    ASSERT_EQ(desktop_.shown.size(), 1u) << c.dir;
    EXPECT_EQ(desktop_.shown[0].kind, Shown::kMessage);
    EXPECT_EQ(desktop_.shown[0].title, QStringLiteral("Mytool"));
    EXPECT_EQ(desktop_.shown[0].text, c.text);
    EXPECT_EQ(desktop_.shown[0].owner, form_.get());
  }
  EXPECT_EQ(walks, 0);
  EXPECT_TRUE(desktop_.placed.empty());
  // The window's caption is fixed, and only the boxes take their title from the executable's name.
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Lumwick"));
}

TEST_F(QtMainWindowTest, ErrorsThatEndARunAreShownOnceTheButtonsAreBack) {
  const struct {
    const char* dir;
    Faults faults;
    bool refuse_clipboard;
    std::function<QString(const QString& game)> text;
    bool walked;  // the walk ran to its end
  } cases[] = {
      {"unreadable_chart", ChartUnreadable("c.bms"), false,
       [](const QString&) { return QStringLiteral("ファイルへのアクセスが拒否されました."); },
       false},
      {"unreadable_record", RecordUnreadable(32), false,
       [](const QString& game) {
         return QStringLiteral("ファイル ") + game + QStringLiteral("\\clear.dat は開けません.");
       },
       false},
      {"clipboard_refused",
       {},
       true,
       [](const QString&) { return QStringLiteral("クリップボードを開くことができません."); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    // Each case gets its own game directory, so charts renamed in one cannot affect the next.
    const std::string game = MakeGame(c.dir);
    // The old window goes before the platform is replaced, since it saves its settings on the way
    // out. Doing this before the list is cleared also keeps a box from that save out of this
    // case's count.
    form_.reset();
    desktop_.shown.clear();
    desktop_.refuse_clipboard = c.refuse_clipboard;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ShowForm(c.faults, "app/MyTool.Exe");
    std::vector<bool> enabled_when_shown;
    desktop_.on_show = [&](const Shown&) { enabled_when_shown.push_back(ButtonsEnabled()); };
    StartRun(game);
    // The hook refers to a vector that ends with this pass of the loop, so it must not stay set
    // when the window is destroyed later.
    desktop_.on_show = nullptr;
    ASSERT_EQ(desktop_.shown.size(), 1u);
    EXPECT_EQ(desktop_.shown[0].kind, Shown::kError);
    EXPECT_EQ(desktop_.shown[0].title, QStringLiteral("Mytool"));
    EXPECT_EQ(desktop_.shown[0].text, c.text(QString::fromStdString(game)));
    EXPECT_EQ(enabled_when_shown, std::vector<bool>{true});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // A refused clipboard is found out only after the walk, so the renames are already done and
    // stay done.
    if (c.walked) ExpectGameRun(c.dir);
    if (c.faults.read_whole_file_error != 0) {
      // The walk never started.
      EXPECT_TRUE(tree_.Exists(std::string(c.dir) + "/song/e.$$$"));
      EXPECT_TRUE(tree_.Exists(std::string(c.dir) + "/song/a.bms"));
    }
    // The window stays, ready for the next run.
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(ButtonsEnabled());
  }
}

TEST_F(QtMainWindowTest, TheBoundaryShowsOtherErrorsAndKeepsASilentAbortSilent) {
  const std::string game = MakeGame();
  ShowForm();
  // The throw comes out of the directory listing, in the middle of a run, and must not escape from
  // the click. A SilentAbort shows no box, but the buttons still have to come back.
  platform_->on_open_directory = [](const std::string&) { throw SilentAbort(); };
  StartRun(game);
  EXPECT_TRUE(desktop_.shown.empty());
  EXPECT_TRUE(ButtonsEnabled());

  platform_->on_open_directory = [](const std::string&) { throw std::runtime_error("boom"); };
  StartRun(game);
  ASSERT_EQ(desktop_.shown.size(), 1u);
  EXPECT_EQ(desktop_.shown[0].kind, Shown::kError);
  // A full stop is added to the exception's own text: "boom" is shown as "boom.".
  EXPECT_EQ(desktop_.shown[0].text, QStringLiteral("boom."));
  EXPECT_TRUE(ButtonsEnabled());
}

TEST_F(QtMainWindowTest, TheChooserFillsDirEditOrChangesNothing) {
  ShowForm();
  QLineEdit* dir_edit = Edit("DirEdit");
  dir_edit->setText(QStringLiteral("/typed/before"));
  // The answers are used in order: the first click gets a directory, and the second gets nullopt,
  // as when the chooser is cancelled.
  desktop_.answers = {QStringLiteral("/home/player/BM98 ゲーム"), std::nullopt};
  Click("SelectButton");
  EXPECT_EQ(dir_edit->text(), QStringLiteral("/home/player/BM98 ゲーム"));
  Click("SelectButton");
  EXPECT_EQ(dir_edit->text(), QStringLiteral("/home/player/BM98 ゲーム"));
  EXPECT_EQ(desktop_.prompts, (std::vector<QString>{QStringLiteral("BM98ディレクトリの選択"),
                                                    QStringLiteral("BM98ディレクトリの選択")}));
  EXPECT_EQ(desktop_.chooser_owners, (std::vector<QWidget*>{form_.get(), form_.get()}));
  EXPECT_TRUE(desktop_.shown.empty());
  // The settings are written at shutdown only.
  EXPECT_FALSE(tree_.Exists("app/lumwick.ini"));
}

TEST_F(QtMainWindowTest, SettingsAreReadAtCreationAndWrittenAtDestruction) {
  tree_.Write("app/lumwick.ini", "; mine\n[window]\nleft=3\n[dir]\nbm98dir=/saved/ゲーム\n");
  MakeForm();
  EXPECT_EQ(Edit("DirEdit")->text(), QStringLiteral("/saved/ゲーム"));
  EXPECT_EQ(Edit("EasyEdit")->text(), QStringLiteral("0"));
  EXPECT_EQ(Edit("HardEdit")->text(), QStringLiteral("17"));
  EXPECT_TRUE(ReportCheckBox()->isChecked());
  // A change by hand while the program runs is overwritten at shutdown.
  tree_.Write("app/lumwick.ini", "; mine\n[window]\nleft=3\n[dir]\nbm98dir=/by hand\n");
  Edit("DirEdit")->setText(QStringLiteral("/new/ディレクトリ"));
  Edit("EasyEdit")->setText(QStringLiteral("5"));
  form_.reset();
  // Only the bm98dir value changes; the comment and the [window] section survive. The level 5
  // typed into EasyEdit appears nowhere, because the levels are not saved.
  EXPECT_EQ(tree_.Read("app/lumwick.ini"),
            "; mine\n[window]\nleft=3\n[dir]\nbm98dir=/new/ディレクトリ\n");
  EXPECT_TRUE(desktop_.shown.empty());
}

TEST_F(QtMainWindowTest, AnErrorWhileLoadingTheSettingsIsShownAndStartUpGoesOn) {
  tree_.Write("app/lumwick.ini", "[dir]\nbm98dir=/saved\n");
  platform_ = std::make_unique<WindowPlatform>(real_, Faults{}, tree_.Path("app/Lumwick"));
  // The settings are read inside the window's constructor, so the hook must be in place before the
  // window exists. MakeForm() creates both in one go, which is why it is not used here.
  platform_->on_read_whole_file = [](const std::string&) { throw RunError("読めません"); };
  form_ = std::make_unique<QtMainWindow>(*platform_, desktop_);
  ASSERT_EQ(desktop_.shown.size(), 1u);
  EXPECT_EQ(desktop_.shown[0].kind, Shown::kError);
  EXPECT_EQ(desktop_.shown[0].text, QStringLiteral("読めません."));
  EXPECT_EQ(desktop_.shown[0].owner, nullptr);  // not shown yet
  // The rest of the settings load was skipped; the window is whole and works.
  EXPECT_EQ(Edit("DirEdit")->text(), QString());
  platform_->on_read_whole_file = nullptr;
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  // DirEdit is empty, so the click must end in the message about the missing directory, which
  // proves that the button is connected despite the failed load.
  Click("DisableButton");
  ASSERT_EQ(desktop_.shown.size(), 2u);
  EXPECT_EQ(desktop_.shown[1].text, QStringLiteral("指定されたディレクトリは存在しません"));
}

TEST_F(QtMainWindowTest, AFirstStartCreatesTheSettingsFileEvenWhenEmpty) {
  MakeForm();
  EXPECT_EQ(Edit("DirEdit")->text(), QString());
  form_.reset();
  EXPECT_EQ(tree_.Read("app/lumwick.ini"), "[dir]\nbm98dir=\n");
}

TEST_F(QtMainWindowTest, TheSessionEndSavesWhileTheWindowStays) {
  ShowForm();
  Edit("DirEdit")->setText(QStringLiteral("/at/logout"));
  // Saving here does not replace the save at destruction: the later text also reaches the file, so
  // the last state wins if the session goes on after all.
  form_->SaveForSessionEnd();
  EXPECT_EQ(tree_.Read("app/lumwick.ini"), "[dir]\nbm98dir=/at/logout\n");
  EXPECT_TRUE(form_->isVisible());
  Edit("DirEdit")->setText(QStringLiteral("/later"));
  form_.reset();
  EXPECT_EQ(tree_.Read("app/lumwick.ini"), "[dir]\nbm98dir=/later\n");
}

TEST_F(QtMainWindowTest, AFailedWriteAtShutdownIsShownOnceAndShutdownGoesOn) {
  // The directory gone is never created, so writing the settings into it has to fail.
  ShowForm({}, "gone/MyTool.Exe");
  Edit("DirEdit")->setText(QStringLiteral("/games"));
  std::vector<bool> visible_when_shown;
  QtMainWindow* form = form_.get();  // form_ is null while the form is destroyed
  // The box appears from within the window's destruction, when the object can still be asked
  // whether it is visible.
  desktop_.on_show = [&](const Shown&) { visible_when_shown.push_back(form->isVisible()); };
  form_.reset();
  ASSERT_EQ(desktop_.shown.size(), 1u);
  EXPECT_EQ(desktop_.shown[0].kind, Shown::kError);
  EXPECT_EQ(desktop_.shown[0].title, QStringLiteral("Mytool"));
  // The path in this message is in lower case throughout, directories included, so the expected
  // one is lowered as a whole.
  EXPECT_EQ(desktop_.shown[0].text,
            QString::fromStdString(tree_.Path("gone/mytool.ini")).toLower() +
                QStringLiteral(" に書き込めません."));
  EXPECT_EQ(desktop_.shown[0].owner, nullptr);  // the window is hidden by then
  EXPECT_EQ(visible_when_shown, std::vector<bool>{false});
  EXPECT_FALSE(tree_.Exists("gone"));
}

TEST_F(QtMainWindowTest, TextsCrossTheCodePageBothWays) {
  Platform& cp932 = testing::SystemPlatformIn(932);
  // The record's bytes are in code page 932, while the tree and the edits take Unicode names. The
  // chart is found only if the window's side converts between them.
  tree_.Write("ゲーム/clear.dat", cp932.FromUtf8("曲\\あ.bms\r\n"));
  tree_.Write("ゲーム/曲/あ.bms", Chart("#PLAYLEVEL 0"));
  tree_.Write("ゲーム/曲/い.bms", Chart("#PLAYLEVEL 2"));
  tree_.MakeDir("空");
  // The platform is built by hand because the fixture's uses another code page. The executable's
  // path is passed in code page bytes too, and the title must still come out readable.
  platform_ = std::make_unique<WindowPlatform>(cp932, Faults{},
                                               cp932.FromUtf8(tree_.Path("app/ルムウィック")));
  form_ = std::make_unique<QtMainWindow>(*platform_, desktop_);
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  EXPECT_EQ(form_->application_title(), QStringLiteral("ルムウィック"));
  StartRun(tree_.Path("空"), "0", "17");
  ASSERT_EQ(desktop_.shown.size(), 1u);
  EXPECT_EQ(desktop_.shown[0].text,
            QString::fromStdString(tree_.Path("空")) + QStringLiteral("\\clear.datが存在しません"));
  StartRun(tree_.Path("ゲーム"), "0", "17");
  EXPECT_TRUE(tree_.Exists("ゲーム/曲/あ.$$$"));
  EXPECT_TRUE(tree_.Exists("ゲーム/曲/い.bms"));
  // With easy 0 and hard 17, the cleared chart at level 0 is disabled (0 <= 0) and the uncleared
  // one at level 2 stays (2 < 17). Level 0 is thus an ordinary level that can be disabled.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Report({{0, {1, 1, 1}}, {2, {1, 0, 0}}}));
  Edit("DirEdit")->setText(QStringLiteral("/ゲーム"));
  form_.reset();
  EXPECT_EQ(tree_.Read("app/ルムウィック.ini"),
            "[dir]\nbm98dir=" + cp932.FromUtf8("/ゲーム") + "\n");
}

}  // namespace
}  // namespace lumwick
