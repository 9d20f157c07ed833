#include "gui/desktop.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#include "app/listing_texts.h"

namespace lumwick {

namespace {

// A message box that stands in the middle of the screen, not over its owner.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  // The base class goes first, because it settles the box's layout, and the centring needs the
  // final size. Without any screen the box stays where Qt put it.
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame = frameGeometry();
    // The available area leaves out taskbars and docks, and the frame includes the title bar.
    // move() also places the frame's corner, so the two agree.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
};

// The box belongs to the returned pointer and is also a child of `owner`, which deletes its
// children. It must therefore be released before the owner is destroyed.
std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, QWidget* owner, const QString& title,
                                     const QString& text) {
  auto box = std::make_unique<CentredMessageBox>(icon, title, text, QMessageBox::Ok, owner);
  // Paths and messages are shown as they are, never read as markup.
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  auto* ok = qobject_cast<QPushButton*>(box->button(QMessageBox::Ok));
  // Replaces the label that the platform or a translation would give the button.
  ok->setText(QStringLiteral("OK"));
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  return box;
}

// A save chooser that puts each file picked to a check before it closes on it.
class CheckedSaveChooser : public QFileDialog {
 public:
  CheckedSaveChooser(QWidget* owner, const QString& prompt, Desktop::SaveCheck acceptable)
      : QFileDialog(owner, prompt, QDir::homePath()), acceptable_(std::move(acceptable)) {}

  void accept() override {
    const QStringList files = selectedFiles();
    // A folder typed or picked is opened, not written: Qt's own handling takes it. The
    // desktop's own chooser (not this widget) has closed already when it gets here: it is
    // never kept open unseen, and the file is checked again before it is written.
    const bool shown = isVisible() && !testAttribute(Qt::WA_DontShowOnScreen);
    if (shown && files.size() == 1 && !QFileInfo(files.front()).isDir() && acceptable_ &&
        !acceptable_(this, files.front())) {
      return;
    }
    QFileDialog::accept();
  }

 private:
  Desktop::SaveCheck acceptable_;
};

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const QString& title,
                                            const QString& text) {
  return MakeBox(QMessageBox::NoIcon, owner, title, text);
}

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* owner, const QString& title,
                                          const QString& text) {
  return MakeBox(QMessageBox::Critical, owner, title, text);
}

std::unique_ptr<QFileDialog> MakeDirectoryChooser(QWidget* owner, const QString& prompt) {
  // The home folder is the top of a user's own files, as the desktop is on Windows; what
  // the directory box holds plays no part, and nothing is preselected.
  auto chooser = std::make_unique<QFileDialog>(owner, prompt, QDir::homePath());
  chooser->setAcceptMode(QFileDialog::AcceptOpen);
  chooser->setFileMode(QFileDialog::Directory);
  chooser->setOption(QFileDialog::ShowDirsOnly, true);
  chooser->setWindowModality(Qt::ApplicationModal);
  return chooser;
}

// A choice can be accepted and still be refused here: a remote URL has no local path, and a typed
// name may not be an existing folder. The caller gets the same nullopt as for a cancel.
std::optional<QString> ChosenDirectory(const QFileDialog& chooser, int result) {
  if (result != QDialog::Accepted) return std::nullopt;
  const QList<QUrl> urls = chooser.selectedUrls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  QString path = urls.front().toLocalFile();
  if (!QFileInfo(path).isDir()) return std::nullopt;
  return path;
}

void QtDesktop::ShowMessage(QWidget* owner, const QString& title, const QString& text) {
  MakeMessageBox(owner, title, text)->exec();
}

void QtDesktop::ShowError(QWidget* owner, const QString& title, const QString& text) {
  MakeErrorBox(owner, title, text)->exec();
}

std::optional<QString> QtDesktop::ChooseDirectory(QWidget* owner, const QString& prompt) {
  std::unique_ptr<QFileDialog> chooser = MakeDirectoryChooser(owner, prompt);
  int result = chooser->exec();
  return ChosenDirectory(*chooser, result);
}

bool QtDesktop::PlaceText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Not deleted here, because the clipboard takes ownership in setMimeData().
  auto* data = new QMimeData;
  data->setText(text);
  clipboard->setMimeData(data, QClipboard::Clipboard);
  // Qt reports no failure: on X11 the selection may stay with another program. What the
  // clipboard holds now tells.
  if (clipboard->ownsClipboard()) return true;
  // Another program may hold the clipboard by now, such as a manager that took a copy. The same
  // text there counts as success.
  const QMimeData* now = clipboard->mimeData(QClipboard::Clipboard);
  return now != nullptr && now->hasText() && now->text() == text;
}

std::unique_ptr<QMessageBox> MakeConfirmBox(QWidget* owner, const QString& title,
                                            const QString& text) {
  auto box = std::make_unique<CentredMessageBox>(QMessageBox::Question, title, text,
                                                 QMessageBox::Ok | QMessageBox::Cancel, owner);
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  box->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box->button(QMessageBox::Cancel)->setText(QString::fromUtf8(listing_texts::kCancelButton));
  // A restore of thousands of charts is not started by a stray Enter.
  auto* cancel = qobject_cast<QPushButton*>(box->button(QMessageBox::Cancel));
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  return box;
}

bool QtDesktop::Confirm(QWidget* owner, const QString& title, const QString& text) {
  return MakeConfirmBox(owner, title, text)->exec() == QMessageBox::Ok;
}

std::unique_ptr<QFileDialog> MakeSaveChooser(QWidget* owner, const QString& prompt,
                                             const QStringList& filters,
                                             Desktop::SaveCheck acceptable) {
  auto dialog = std::make_unique<CheckedSaveChooser>(owner, prompt, std::move(acceptable));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters(filters);
  dialog->setWindowModality(Qt::ApplicationModal);
  return dialog;
}

std::optional<Desktop::SaveChoice> QtDesktop::ChooseSaveFile(QWidget* owner, const QString& prompt,
                                                             const QStringList& filters,
                                                             const SaveCheck& acceptable) {
  std::unique_ptr<QFileDialog> dialog = MakeSaveChooser(owner, prompt, filters, acceptable);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().size() != 1) {
    return std::nullopt;
  }
  return SaveChoice{dialog->selectedFiles().front(),
                    static_cast<int>(filters.indexOf(dialog->selectedNameFilter()))};
}

}  // namespace lumwick
