/*
 * Checks the window's dialogs, its clipboard writing and its font choice against real Qt objects,
 * so a QApplication has to exist before any of the tests runs. The box and chooser makers hand
 * back dialogs that are not yet shown, and most tests only read their properties. Two tests show a
 * window and drive it with key presses or accept(), because placement, closing and the replace
 * question need a live dialog. The translator and the clipboard are shared by the whole process,
 * so the Japanese test takes its translator out again when it ends.
 */
#include "gui/desktop.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <vector>

#include "gui/qt_translations.h"
#include "gui/window_font.h"
#include "qt_print.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::TempTree;

// The text looks like markup on purpose: under Qt's automatic format it would show as bold, so the
// box must be set to plain text. Enter presses the default button and Escape the escape button, so
// both have to be the one OK.
TEST(MessageBoxTest, BothBoxesHaveOneOkButtonForEnterAndEscape) {
  const struct {
    std::unique_ptr<QMessageBox> box;
    QMessageBox::Icon icon;
  } cases[] = {
      {MakeMessageBox(nullptr, "Mytool", "<b>not markup</b>"), QMessageBox::NoIcon},
      {MakeErrorBox(nullptr, "Mytool", "<b>not markup</b>"), QMessageBox::Critical},
  };
  for (const auto& c : cases) {
    QMessageBox& box = *c.box;
    EXPECT_EQ(box.icon(), c.icon);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Mytool"));
    EXPECT_EQ(box.text(), QStringLiteral("<b>not markup</b>"));
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    // Stops the test here if the count is wrong, since front() on an empty list is undefined.
    ASSERT_EQ(box.buttons().size(), 1);
    QAbstractButton* ok = box.buttons().front();
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(box.defaultButton(), ok);
    EXPECT_EQ(box.escapeButton(), ok);
  }
}

// Qt's own texts in Japanese, as the rest of the window: the file dialog's labels and
// buttons, the standard buttons of Qt's own questions; the boxes Lumwick makes say "OK" and
// "キャンセル" in any case.
TEST(JapaneseTest, QtsDialogsAndButtonsSpeakJapanese) {
  // Made before the translator below is installed, so "キャンセル" must come from the box itself.
  // Cancel is the default, so a stray Enter does not confirm.
  std::unique_ptr<QMessageBox> confirm = MakeConfirmBox(nullptr, "Mytool", "text");
  EXPECT_EQ(confirm->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
  EXPECT_EQ(confirm->button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
  EXPECT_EQ(confirm->defaultButton(), confirm->button(QMessageBox::Cancel));

  QTranslator translator;
  if (!LoadQtJapanese(translator)) {
    GTEST_SKIP() << "Qt's Japanese translations are not installed (Debian: qt6-translations-l10n)";
  }
  ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
  // Takes the translator out on every way out of the test, a failed ASSERT included. It is
  // declared after the translator, so it is destroyed first, while the translator still exists.
  struct Removed {
    QTranslator& translator;
    ~Removed() { QCoreApplication::removeTranslator(&translator); }
  } removed{translator};

  std::unique_ptr<QFileDialog> save =
      MakeSaveChooser(nullptr, "一覧の書き出し", {"タブ区切りテキスト (*.tsv)"}, nullptr);
  // The labels and buttons looked up below are child widgets of Qt's own dialog; a native one
  // would not show them.
  save->setOption(QFileDialog::DontUseNativeDialog);
  auto* look_in = save->findChild<QLabel*>(QStringLiteral("lookInLabel"));
  ASSERT_NE(look_in, nullptr);
  EXPECT_NE(look_in->text(), QStringLiteral("Look in:"));
  auto* buttons = save->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(buttons, nullptr);
  QStringList texts;
  for (QAbstractButton* button : buttons->buttons()) texts << button->text();
  // The text may carry a shortcut key in brackets or not; either form is Japanese.
  EXPECT_TRUE(texts.contains(QStringLiteral("保存(&S)")) || texts.contains(QStringLiteral("保存")))
      << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("キャンセル"))) << texts.join(u'|').toStdString();
  // Catches an English button left over: "Save" and "Cancel" both hold an "a" and an "e", while
  // "保存(&S)" has only a capital S.
  for (const QString& text : texts) EXPECT_FALSE(text.contains(u'a') || text.contains(u'e'));

  // The question Qt asks before a file is replaced has Yes and No.
  QMessageBox question(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No);
  EXPECT_TRUE(question.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("はい")))
      << question.button(QMessageBox::Yes)->text().toStdString();
  EXPECT_TRUE(question.button(QMessageBox::No)->text().startsWith(QStringLiteral("いいえ")))
      << question.button(QMessageBox::No)->text().toStdString();
  // The boxes Lumwick makes keep their own texts.
  EXPECT_EQ(MakeErrorBox(nullptr, "t", "x")->buttons().front()->text(), QStringLiteral("OK"));
  EXPECT_EQ(MakeConfirmBox(nullptr, "t", "x")->button(QMessageBox::Cancel)->text(),
            QStringLiteral("キャンセル"));
}

// The owner sits near the top left corner, so a box centred on it rather than on the screen would
// fail.
TEST(MessageBoxTest, StandsInTheMiddleOfTheScreenAndClosesOnEnterOrEscape) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    QWidget owner;
    owner.setGeometry(10, 10, 100, 50);
    owner.show();
    std::unique_ptr<QMessageBox> box = MakeMessageBox(&owner, "t", QString(400, u'長'));
    box->show();
    // Size, frame and position are settled only once the window is up, so they are read after
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QRect screen = box->screen()->availableGeometry();
    QPoint centre = box->frameGeometry().center();
    // One pixel of slack, because QRect::center() rounds to whole pixels.
    EXPECT_LE(std::abs(centre.x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - screen.center().y()), 1);
    // A long text is wrapped to half the screen's width.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_LE(label->width(), screen.width() / 2);
    QTest::keyClick(box.get(), key);
    EXPECT_FALSE(box->isVisible()) << key;
    // Escape also has to count as a click on OK, not just close the window.
    EXPECT_EQ(box->clickedButton(), box->button(QMessageBox::Ok)) << key;
  }
}

TEST(ChooserTest, OffersFoldersFromTheHomeFolderWithThePrompt) {
  std::unique_ptr<QFileDialog> chooser = MakeDirectoryChooser(nullptr, "BM98ディレクトリの選択");
  EXPECT_EQ(chooser->windowTitle(), QStringLiteral("BM98ディレクトリの選択"));
  EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
  EXPECT_TRUE(chooser->testOption(QFileDialog::ShowDirsOnly));
  EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(chooser->directory().absolutePath(), QDir::homePath());
  EXPECT_EQ(chooser->windowModality(), Qt::ApplicationModal);
}

TEST(ChooserTest, GivesAConfirmedFolderUnchangedAndNothingElse) {
  TempTree tree;
  tree.MakeDir("Game Dir");
  tree.Write("a file", "x");
  const QString root = QString::fromStdString(tree.root());
  std::unique_ptr<QFileDialog> chooser = MakeDirectoryChooser(nullptr, "prompt");
  chooser->setOption(QFileDialog::DontUseNativeDialog);
  chooser->setDirectory(root);
  chooser->selectUrl(QUrl::fromLocalFile(root + QStringLiteral("/Game Dir")));
  EXPECT_EQ(ChosenDirectory(*chooser, QDialog::Accepted), root + QStringLiteral("/Game Dir"));
  // The same folder is still selected here, so the dialog's result alone makes the difference.
  EXPECT_EQ(ChosenDirectory(*chooser, QDialog::Rejected), std::nullopt);
  chooser->selectUrl(QUrl::fromLocalFile(root + QStringLiteral("/a file")));
  EXPECT_EQ(ChosenDirectory(*chooser, QDialog::Accepted), std::nullopt);
  // A web address has no local path, so nothing is chosen.
  chooser->selectUrl(QUrl(QStringLiteral("https://example.invalid/folder")));
  EXPECT_EQ(ChosenDirectory(*chooser, QDialog::Accepted), std::nullopt);
}

// The save chooser puts each file picked to its check before Qt's own question whether to
// replace it: a refused file is never asked about, nor chosen.
TEST(ChooserTest, ASaveChooserChecksEachFileBeforeAskingToReplaceIt) {
  TempTree tree;
  tree.Write("kept.tsv", "x");
  const QString root = QString::fromStdString(tree.root());
  std::vector<QString> checked;
  // Stands in for the caller's check: it records each path it is given and refuses only kept.tsv.
  auto acceptable = [&](QWidget* chooser, const QString& path) {
    EXPECT_NE(chooser, nullptr);
    checked.push_back(path);
    return !path.endsWith(QStringLiteral("kept.tsv"));
  };
  std::unique_ptr<QFileDialog> chooser =
      MakeSaveChooser(nullptr, "prompt", {QStringLiteral("TSV (*.tsv)")}, acceptable);
  EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(chooser->windowModality(), Qt::ApplicationModal);
  chooser->setOption(QFileDialog::DontUseNativeDialog);
  chooser->setDirectory(root);
  chooser->show();
  // A question that comes anyway is answered, so that the test goes on to fail.
  bool asked = false;
  QTimer close_question;
  // A question would run its own event loop inside accept() and hold the test there; the timer
  // still fires in that loop. The cast leaves the chooser alone, as it may itself be the active
  // modal widget.
  QObject::connect(&close_question, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget(); qobject_cast<QMessageBox*>(modal)) {
      asked = true;
      modal->close();
    }
  });
  close_question.start(50);
  // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
  // chooser's own version still runs.
  QDialog& dialog = *chooser;  // its OK, as the person presses it
  chooser->selectFile(root + QStringLiteral("/kept.tsv"));
  dialog.accept();
  EXPECT_FALSE(asked);
  EXPECT_NE(chooser->result(), QDialog::Accepted);
  EXPECT_TRUE(chooser->isVisible());  // open for another choice
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(checked[0], root + QStringLiteral("/kept.tsv"));
  chooser->selectFile(root + QStringLiteral("/new.tsv"));
  dialog.accept();
  EXPECT_EQ(chooser->result(), QDialog::Accepted);
  // One check for each accept(): the refused file, then the new one.
  EXPECT_EQ(checked.size(), 2u);
  EXPECT_EQ(tree.Read("kept.tsv"), "x");
}

TEST(ClipboardTest, PlainTextReplacesEverythingTheClipboardHeld) {
  // The clipboard takes ownership of this object, so the test must not delete it.
  auto* before = new QMimeData;
  before->setHtml(QStringLiteral("<b>old</b>"));
  before->setText(QStringLiteral("old"));
  before->setData(QStringLiteral("application/x-other"), "bytes");
  QGuiApplication::clipboard()->setMimeData(before);
  QtDesktop desktop;
  const QString report = QStringLiteral("Level\tSum\tCleared\tDisabled\r\n0\t0\t0\t0\r\n");
  EXPECT_TRUE(desktop.PlaceText(report));
  const QMimeData* now = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(now, nullptr);
  // Exactly one format may remain; a leftover HTML or private format could be pasted in place of
  // the report.
  EXPECT_EQ(now->formats(), QStringList{"text/plain"});
  EXPECT_EQ(now->text(), report);
}

// List order does not decide: in the first row "ＭＳ Ｐゴシック" comes last and still wins, and in the
// third IPAPGothic beats the IPAGothic before it. IPAMincho is taken only when no gothic face is
// there, and with no Japanese family the answer is empty.
TEST(WindowFontTest, PrefersTheDesignedFaceThenIpaThenAnyJapaneseGothic) {
  const struct {
    QStringList installed;
    QStringList japanese;
    QString chosen;
  } cases[] = {
      {{"DejaVu Sans", "IPAPGothic", "ＭＳ Ｐゴシック"},
       {"IPAPGothic", "ＭＳ Ｐゴシック"},
       "ＭＳ Ｐゴシック"},
      {{"MS PGothic", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"}, "MS PGothic"},
      {{"IPAGothic", "IPAPGothic", "Noto Sans CJK JP"}, {"IPAGothic", "IPAPGothic"}, "IPAPGothic"},
      {{"IPA Pゴシック"}, {"IPA Pゴシック"}, "IPA Pゴシック"},
      {{"IPAMincho", "Noto Sans CJK JP"}, {"IPAMincho", "Noto Sans CJK JP"}, "Noto Sans CJK JP"},
      {{"IPAMincho", "VL Pゴシック"}, {"IPAMincho", "VL Pゴシック"}, "VL Pゴシック"},
      {{"IPAMincho"}, {"IPAMincho"}, "IPAMincho"},
      {{"DejaVu Sans"}, {}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseWindowFontFamily(c.installed, c.japanese), c.chosen)
        << c.installed.join(",").toStdString();
  }
  QFont font = WindowFont();
  // pixelSize() gives -1 for a font sized in points, so this also holds the size to pixels,
  // whatever the screen's resolution.
  EXPECT_EQ(font.pixelSize(), 12);
}

}  // namespace
}  // namespace lumwick
