#pragma once

// What the window asks of the desktop that a person answers or sees: the message box, the
// error box, the folder chooser and the clipboard. Tests put a recorder in its place.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace lumwick {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The message box: no icon, one "OK" button; returns when it is closed.
  virtual void ShowMessage(QWidget* owner, const QString& title, const QString& text) = 0;
  // The error box: the stop icon, one "OK" button; returns when it is closed.
  virtual void ShowError(QWidget* owner, const QString& title, const QString& text) = 0;
  // A folder chosen by the user, or nullopt when the user cancelled.
  virtual std::optional<QString> ChooseDirectory(QWidget* owner, const QString& prompt) = 0;
  // Replaces the clipboard's whole content with `text`; false when the clipboard cannot be
  // taken.
  virtual bool PlaceText(const QString& text) = 0;
  // A question with "OK" and "Cancel" (Cancel the default); true for OK.
  virtual bool Confirm(QWidget* owner, const QString& title, const QString& text) = 0;
  // A file to write, with one of the kinds offered (`filters`, as a file dialog takes them):
  // its path and the kind's index; nullopt when the user cancelled. Each file the user picks
  // is first put to `acceptable` (with the chooser, to own a box it shows), before anything
  // else is asked of it (whether to replace it): a file it refuses is not chosen.
  struct SaveChoice {
    QString path;
    int filter = 0;
  };
  using SaveCheck = std::function<bool(QWidget* chooser, const QString& path)>;
  virtual std::optional<SaveChoice> ChooseSaveFile(QWidget* owner, const QString& prompt,
                                                   const QStringList& filters,
                                                   const SaveCheck& acceptable) = 0;
};

// The real thing, with Qt's dialogs and clipboard.
class QtDesktop : public Desktop {
 public:
  void ShowMessage(QWidget* owner, const QString& title, const QString& text) override;
  void ShowError(QWidget* owner, const QString& title, const QString& text) override;
  std::optional<QString> ChooseDirectory(QWidget* owner, const QString& prompt) override;
  bool PlaceText(const QString& text) override;
  bool Confirm(QWidget* owner, const QString& title, const QString& text) override;
  std::optional<SaveChoice> ChooseSaveFile(QWidget* owner, const QString& prompt,
                                           const QStringList& filters,
                                           const SaveCheck& acceptable) override;
};

// The dialogs QtDesktop shows, made but not shown, so that they can be looked at.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const QString& title,
                                            const QString& text);
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* owner, const QString& title,
                                          const QString& text);
// The question Confirm asks: "OK" and "キャンセル", Cancel the default.
std::unique_ptr<QMessageBox> MakeConfirmBox(QWidget* owner, const QString& title,
                                            const QString& text);
std::unique_ptr<QFileDialog> MakeDirectoryChooser(QWidget* owner, const QString& prompt);
// The save chooser QtDesktop shows: a file the user picks that `acceptable` refuses keeps
// it open, and Qt's own question whether to replace a file is asked only of the others.
std::unique_ptr<QFileDialog> MakeSaveChooser(QWidget* owner, const QString& prompt,
                                             const QStringList& filters,
                                             Desktop::SaveCheck acceptable);

// The local path of the folder a chooser was closed on, or nullopt when it was cancelled or
// its choice is not a folder of the file system.
std::optional<QString> ChosenDirectory(const QFileDialog& chooser, int result);

}  // namespace lumwick
