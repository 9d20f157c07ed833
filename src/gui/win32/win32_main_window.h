#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/list_commands.h"
#include "app/list_window_view.h"
#include "app/main_window_layout.h"
#include "app/window_view.h"
#include "gui/win32/win32_font.h"

namespace lumwick {

class MainWindow;
class Platform;
class Win32JobRunner;

// The main window in plain Win32: the controls at their pixel places in "ＭＳ Ｐゴシック", and
// the hidden application window that carries the application title in the task bar and owns
// the main window; a context menu (and the same items in the system menu) for the preview,
// the last run's list and the restore of every chart, each shown in a list window.
// Everything that is not a widget is the MainWindow controller's.
class Win32MainWindow : public WindowView, private ListCommandsView {
 public:
  Win32MainWindow(HINSTANCE instance, Platform& platform);
  ~Win32MainWindow() override;
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  // Shows the window and runs the message loop until the window is closed; the exit code.
  int Run();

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

 private:
  static LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT OnApplicationMessage(UINT message, WPARAM w, LPARAM l);
  LRESULT OnMainMessage(UINT message, WPARAM w, LPARAM l);
  void CreateControls();
  HWND AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style,
                  DWORD ex_style, int left, int top, int width, int height, int id);
  // The control that plays `role` in the layout.
  HWND Control(main_window_layout::Role role) const;
  std::string TextOf(main_window_layout::Role role) const;
  int ShowBox(const std::string& title, const std::string& text, UINT type);
  void ShowContextMenu(HWND from, LPARAM at);
  void OnMenuCommand(UINT command);
  // ListCommandsView.
  void StartJob(std::unique_ptr<ListingJob> job, const std::string& label,
                std::function<void(ListingJob&)> done) override;
  void OpenList(std::unique_ptr<ListWindow> list) override;
  bool Confirm(const std::string& title, const std::string& text) override;

  HINSTANCE instance_;
  Platform& platform_;
  std::unique_ptr<MainWindow> controller_;
  std::unique_ptr<ListCommands> commands_;
  std::unique_ptr<Win32JobRunner> runner_;
  HWND application_ = nullptr;
  HWND main_ = nullptr;
  // A proportional Gothic face, 12 pixels high, for every control.
  OwnedFont font_ = CreateDesignedFont();
  bool focused_once_ = false;
};

}  // namespace lumwick
