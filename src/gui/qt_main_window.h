#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/window_view.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumwick {

class Desktop;
class Platform;

// The main window on Qt: its controls, laid out in pixels, and the wiring from their
// signals to the window's behaviour (MainWindow). The controls carry the object names below,
// by which tests find them.
class QtMainWindow : public QWidget, private WindowView {
  Q_OBJECT

 public:
  // Builds the window and its controls, then loads the settings.
  QtMainWindow(Platform& platform, Desktop& desktop, QWidget* parent = nullptr);
  // Hides the window and saves the settings while every control still exists.
  ~QtMainWindow() override;

  // The title that captions the message box and the error box.
  QString application_title() const;
  // The desktop session is ending: the game directory is saved while the window stays.
  void SaveForSessionEnd() { behaviour_->SaveForSessionEnd(); }

 private:
  // WindowView.
  std::string GameDirectoryText() override;
  void SetGameDirectoryText(const std::string& text) override;
  std::string EasyText() override;
  std::string HardText() override;
  bool ReportChecked() override;
  void SetBusy(bool busy) override;
  void ShowMessage(const std::string& title, const std::string& text) override;
  void ShowError(const std::string& title, const std::string& text) override;
  std::optional<std::string> ChooseFolder(const std::string& prompt) override;
  bool PlaceOnClipboard(const std::string& text) override;

  QWidget* BoxOwner();

  Desktop& desktop_;
  QLineEdit* dir_edit_;
  QPushButton* select_button_;
  QLineEdit* easy_edit_;
  QLineEdit* hard_edit_;
  QPushButton* run_button_;
  QCheckBox* report_check_box_;
  // Last, so that it goes first, while the controls it reads still exist.
  std::unique_ptr<MainWindow> behaviour_;
};

}  // namespace lumwick
