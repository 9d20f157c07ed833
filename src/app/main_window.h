#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/run_listing.h"
#include "run/disable_run.h"

namespace lumwick {

class Platform;
class SettingsFile;
class WindowView;

// The main window's behaviour, without any toolkit: the game directory loaded at start and
// saved at the end, the run behind the run button, the folder chooser, and one boundary
// around every handler that shows in the error box what escapes it (a silent abort is not
// shown). A toolkit's window calls the handlers below and shows what the view is told.
class MainWindow : private RunListener {
 public:
  MainWindow(Platform& platform, WindowView& view);
  ~MainWindow() override;

  // The title that captions the message box and the error box (UTF-8): the program's file
  // name up to its first dot, every character after the first lowercased.
  const std::string& application_title() const { return application_title_; }

  // The window has been made: opens the settings file and puts the saved game directory in
  // the box.
  void LoadSettings();
  // The window is going: writes the box's text to the settings file and closes it.
  void SaveSettings();
  // The desktop session is ending and the program may not get to its shutdown: writes the
  // game directory now, and keeps the settings file open.
  void SaveForSessionEnd();
  // The select button: a chosen folder goes into the box.
  void ChooseGameDirectory();
  // The run button.
  void Run();

  // Told what the run button's runs do, chart by chart; null for none.
  void set_run_observer(RunObserver* observer) { observer_ = observer; }
  // The boxes' directory and levels, and the check box, as a run takes them.
  RunRequest Request();
  // How a run ended, shown as the run button shows it: a failed check in the message box,
  // an error in the error box, nothing else.
  void ShowRunOutcome(const RunResult& result);
  // The same for the list windows' runs, whose error box names the file the error is about
  // on a line of its own, as the command line does: a run over thousands of charts must say
  // which one.
  void ShowListRunOutcome(const RunResult& result);

 private:
  // RunListener.
  void WalkStarting() override;
  void WalkEnded() override;
  void ChartHandled(const ChartEvent& event) override;
  // Raises RunError when the clipboard cannot be taken.
  void PlaceReport(const std::string& report);

  void Guarded(const std::function<void()>& handler);
  void ShowError(const std::string& message);
  void WriteGameDirectory(SettingsFile& settings);

  Platform& platform_;
  WindowView& view_;
  std::string application_title_;
  std::unique_ptr<SettingsFile> settings_;
  // The value as read, and the box's text it became: written back byte for byte while the
  // box still holds that text, so that a value the code page cannot show survives.
  std::optional<std::string> loaded_value_;
  std::string loaded_text_;
  RunObserver* observer_ = nullptr;
  // The game directory of the run under way.
  std::string running_game_dir_;
};

}  // namespace lumwick
