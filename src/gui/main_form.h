#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "run/disable_run.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumwick {

class Desktop;
class Platform;
class SettingsFile;

// The main window. Its controls carry the names below as object names. Every handler runs
// inside one boundary that shows what escapes it in the error box; the window's own texts
// are converted to and from the code page here and nowhere else.
class QtMainWindow : public QWidget, public RunFrontEnd {
  Q_OBJECT

 public:
  // Builds the window and its controls, then runs FormCreate.
  QtMainWindow(Platform& platform, Desktop& desktop, QWidget* parent = nullptr);
  // Hides the window and runs FormDestroy while every control still exists.
  ~QtMainWindow() override;

  // The title that captions the message box and the error box.
  const QString& application_title() const { return application_title_; }

 public slots:
  void SelectButtonClick();
  void DisableButtonClick();
  void FormCreate();
  void FormDestroy();
  // Writes the game directory now, while the window stays: the desktop session is ending and
  // the program may not get to its shutdown.
  void SaveGameDirectory();

 private:
  // RunFrontEnd.
  std::string GameDirectory() override;
  std::string EasyText() override;
  std::string HardText() override;
  bool ReportWanted() override;
  void RunStarted() override;
  void RunFinished() override;
  void ShowNotice(const std::string& text) override;
  void PlaceReport(const std::string& report) override;

  // Runs a handler; an error that leaves it is shown in the error box, except SilentAbort.
  void Dispatch(void (QtMainWindow::*handler)());
  void ShowErrorMessage(const std::string& message);

  std::string FromQt(const QString& text) const;
  QString ToQt(const std::string& text) const;

  Platform& platform_;
  Desktop& desktop_;
  QString application_title_;

  QLineEdit* DirEdit;
  QLabel* Label1;
  QPushButton* SelectButton;
  QLineEdit* EasyEdit;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLineEdit* HardEdit;
  QPushButton* DisableButton;
  QCheckBox* LogCheckBox;
  std::unique_ptr<SettingsFile> IniFile;
};

}  // namespace lumwick
