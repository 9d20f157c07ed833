#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/list_commands.h"
#include "app/list_window_view.h"
#include "app/main_window.h"
#include "app/window_view.h"

class QAction;
class QCheckBox;
class QMenu;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumwick {

class Desktop;
class JobRunner;
class Platform;

// The main window on Qt: its controls, laid out in pixels, and the wiring from their
// signals to the window's behaviour (MainWindow). The controls carry the object names below,
// by which tests find them.
class QtMainWindow : public QWidget, private WindowView, private ListCommandsView {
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

  // The context menu (right-click, the menu key, Shift+F10): a preview of the run, the
  // last run's list, and the restore of every chart. Shown at `at` (global).
  void ShowContextMenu(const QPoint& at);
  QMenu* context_menu() const { return menu_.get(); }
  // The runs behind the menu's items, off this thread.
  const JobRunner& runner() const { return *runner_; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // ListCommandsView.
  void StartJob(std::unique_ptr<ListingJob> job, const std::string& label,
                std::function<void(ListingJob&)> done) override;
  void OpenList(std::unique_ptr<ListWindow> list) override;
  bool Confirm(const std::string& title, const std::string& text) override;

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

  Platform& platform_;
  Desktop& desktop_;
  QLineEdit* dir_edit_;
  QPushButton* select_button_;
  QLineEdit* easy_edit_;
  QLineEdit* hard_edit_;
  QPushButton* run_button_;
  QCheckBox* report_check_box_;
  std::unique_ptr<QMenu> menu_;
  QAction* preview_action_;
  QAction* last_run_action_;
  QAction* restore_action_;
  std::unique_ptr<JobRunner> runner_;
  // Last, so that they go first, while the controls they read still exist.
  std::unique_ptr<MainWindow> behaviour_;
  std::unique_ptr<ListCommands> commands_;
};

}  // namespace lumwick
