/*
 * Carries the main window's handlers between the view, whose texts are UTF-8, and the run and
 * settings code, whose strings are in the platform's own encoding, so texts are converted on the
 * way in and out. LoadSettings must come first for either save to write anything, since both need
 * the settings file it opens. Run hands itself to PerformDisableRun as the listener, whose
 * callbacks mark the view busy and pass each chart on to the observer, if one is set.
 */
#include "app/main_window.h"

#include <exception>

#include "app/application_title.h"
#include "app/settings.h"
#include "app/window_view.h"
#include "listing/list_target.h"
#include "platform/platform.h"
#include "run/error_text.h"
#include "run/errors.h"
#include "run/messages.h"

namespace lumwick {

MainWindow::MainWindow(Platform& platform, WindowView& view)
    : platform_(platform),
      view_(view),
      application_title_(platform.ToUtf8(ApplicationTitle(platform, platform.ExecutablePath()))) {}

MainWindow::~MainWindow() = default;

void MainWindow::LoadSettings() {
  Guarded([this] {
    settings_ = std::make_unique<SettingsFile>(platform_, SettingsPath(platform_));
    // A missing entry reads as "", which still counts as a loaded value: an untouched empty box
    // writes "" back.
    std::string value = settings_->ReadString(kGameDirSection, kGameDirKey, "");
    loaded_text_ = platform_.ToUtf8(value);
    loaded_value_ = std::move(value);
    view_.SetGameDirectoryText(loaded_text_);
  });
}

void MainWindow::SaveSettings() {
  // Taking the file out of the member leaves it null, so a later save of either kind writes
  // nothing until LoadSettings runs again.
  Guarded([this] {
    // Released whichever way the write ends.
    std::unique_ptr<SettingsFile> settings = std::move(settings_);
    if (settings) WriteGameDirectory(*settings);
  });
}

void MainWindow::SaveForSessionEnd() {
  Guarded([this] {
    if (settings_) WriteGameDirectory(*settings_);
  });
}

void MainWindow::ChooseGameDirectory() {
  Guarded([this] {
    std::optional<std::string> folder = view_.ChooseFolder(messages::kChooseDirectoryPrompt);
    if (folder) view_.SetGameDirectoryText(*folder);
  });
}

void MainWindow::Run() {
  Guarded([this] {
    const RunRequest request = Request();
    // Set before the run starts, because WalkStarting reads it from inside PerformDisableRun.
    running_game_dir_ = request.game_dir;
    RunResult result = PerformDisableRun(platform_, request, *this);
    if (request.report_wanted && result.kind == RunResult::Kind::kDone) {
      // A report that cannot be placed ends the run as an error, after every rename.
      try {
        PlaceReport(result.report);
      } catch (const RunError& error) {
        // Replaces the whole result, so the observer and the error box both get the error and
        // neither sees kDone.
        result = {RunResult::Kind::kError,     error.message(), {}, 0, {},
                  result.clear_record_encoding};
      }
    }
    if (observer_) observer_->RunEnded(result);
    ShowRunOutcome(result);
  });
}

RunRequest MainWindow::Request() {
  return {platform_.FromUtf8(view_.GameDirectoryText()), platform_.FromUtf8(view_.EasyText()),
          platform_.FromUtf8(view_.HardText()), view_.ReportChecked()};
}

void MainWindow::ShowRunOutcome(const RunResult& result) {
  switch (result.kind) {
    case RunResult::Kind::kNotice:
      view_.ShowMessage(application_title_, platform_.ToUtf8(result.message));
      break;
    case RunResult::Kind::kError:
      ShowError(result.message);
      break;
    case RunResult::Kind::kDone:
    case RunResult::Kind::kAborted:
      break;
  }
}

// Only an error that names a path differs from ShowRunOutcome. The path is appended after the
// conversion, since passing UTF-8 through ToUtf8 again could garble it.
void MainWindow::ShowListRunOutcome(const RunResult& result) {
  if (result.kind != RunResult::Kind::kError || result.path.empty()) {
    ShowRunOutcome(result);
    return;
  }
  // The path is for people already (UTF-8 where it converts).
  view_.ShowError(
      application_title_,
      platform_.ToUtf8(ErrorBoxText(platform_.code_page(), result.message)) + "\n" + result.path);
}

// If the saved bytes hold a character that the box shows as "?", comparing the box's text with
// loaded_text_ still matches, and the original bytes are written, not the "?".
void MainWindow::WriteGameDirectory(SettingsFile& settings) {
  std::string text = view_.GameDirectoryText();
  // Unchanged since it was read: the value goes back as it was, even where the code page
  // could not show it.
  std::string value =
      loaded_value_ && text == loaded_text_ ? *loaded_value_ : platform_.FromUtf8(text);
  settings.WriteString(kGameDirSection, kGameDirKey, value);
}

void MainWindow::WalkStarting() {
  view_.SetBusy(true);
  if (observer_) observer_->RunStarted(FactsOfGameDirectory(platform_, running_game_dir_));
}

void MainWindow::ChartHandled(const ChartEvent& event) {
  if (observer_) observer_->ChartHandled(event);
}
void MainWindow::WalkEnded() { view_.SetBusy(false); }

void MainWindow::PlaceReport(const std::string& report) {
  if (!view_.PlaceOnClipboard(platform_.ToUtf8(report))) {
    // Converted from UTF-8 because a RunError carries its message in the platform's encoding,
    // which ShowError turns back for the view.
    throw RunError(platform_.FromUtf8(messages::kClipboardRefused));
  }
}

void MainWindow::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const SilentAbort&) {
    // Ends a handler without a word.
  } catch (const RunError& error) {
    ShowError(error.message());
  } catch (const std::exception& error) {
    ShowError(platform_.FromUtf8(error.what()));
  }
}

void MainWindow::ShowError(const std::string& message) {
  view_.ShowError(application_title_,
                  platform_.ToUtf8(ErrorBoxText(platform_.code_page(), message)));
}

}  // namespace lumwick
