#include "gui/win32/win32_main_window.h"

// clang-format off
#include <windows.h>
#include <shlobj.h>  // needs windows.h first
#include <windowsx.h>
// clang-format on

#include <cstring>
#include <vector>

#include "app/listing_texts.h"
#include "app/main_window.h"
#include "app/main_window_layout.h"
#include "gui/win32/win32_font.h"
#include "gui/win32/win32_job_runner.h"
#include "gui/win32/win32_list_window.h"
#include "platform/platform.h"
#include "platform/win32/wide_text.h"

namespace lumwick {

namespace {

using win32::Utf8ToWide;
using win32::WideToUtf8;

constexpr wchar_t kApplicationClass[] = L"LumwickApplication";
constexpr wchar_t kMainClass[] = L"LumwickMainWindow";
constexpr int kMainIcon = 1;  // MAINICON in the resources

namespace layout = main_window_layout;

// A control's id: 100 and up in the layout's roles' order; a label has none.
int ControlId(layout::Role role) {
  return role == layout::Role::kNone ? -1 : 99 + static_cast<int>(role);
}

// The menu's items, in the context menu and the system menu alike: below the system's own
// commands (0xF000 and up), in steps of 16, as the system menu wants its commands.
enum MenuCommand : UINT {
  kPreviewCommand = 0x1000,
  kLastRunCommand = 0x1010,
  kRestoreCommand = 0x1020
};

}  // namespace

Win32MainWindow::Win32MainWindow(HINSTANCE instance, Platform& platform)
    : instance_(instance),
      platform_(platform),
      runner_(std::make_unique<Win32JobRunner>(instance)) {
  controller_ = std::make_unique<MainWindow>(platform_, *this);
  commands_ = std::make_unique<ListCommands>(platform_, *controller_,
                                             static_cast<ListCommandsView&>(*this));
  controller_->set_run_observer(&commands_->last_run());
  HICON icon = LoadIconW(instance_, MAKEINTRESOURCEW(kMainIcon));

  WNDCLASSEXW application_class = {};
  application_class.cbSize = sizeof application_class;
  application_class.lpfnWndProc = ApplicationProc;
  application_class.hInstance = instance_;
  application_class.hIcon = icon;
  application_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  application_class.lpszClassName = kApplicationClass;
  RegisterClassExW(&application_class);

  WNDCLASSEXW main_class = application_class;
  main_class.lpfnWndProc = MainProc;
  main_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  main_class.lpszClassName = kMainClass;
  RegisterClassExW(&main_class);

  // The application window: no size, never seen but as the task bar's entry with the icon and
  // the application title; it owns the main window and the boxes.
  std::wstring title = Utf8ToWide(controller_->application_title());
  application_ = CreateWindowExW(
      0, kApplicationClass, title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
      layout::kWindowLeft, layout::kWindowTop, 0, 0, nullptr, nullptr, instance_, this);

  // The main window: a fixed dialog frame without an icon, its client area as designed.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT frame = {0, 0, layout::kClientWidth, layout::kClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  main_ = CreateWindowExW(ex_style, kMainClass, Utf8ToWide(layout::kTitle).c_str(), style,
                          layout::kWindowLeft, layout::kWindowTop, frame.right - frame.left,
                          frame.bottom - frame.top, application_, nullptr, instance_, this);
  CreateControls();

  // The menu's items at the end of the system menu, below a separator.
  HMENU system_menu = GetSystemMenu(main_, FALSE);
  AppendMenuW(system_menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(system_menu, MF_STRING, kPreviewCommand,
              Utf8ToWide(listing_texts::kPreviewItem).c_str());
  AppendMenuW(system_menu, MF_STRING | MF_GRAYED, kLastRunCommand,
              Utf8ToWide(listing_texts::kLastRunItem).c_str());
  AppendMenuW(system_menu, MF_STRING, kRestoreCommand,
              Utf8ToWide(listing_texts::kRestoreAllItem).c_str());

  // The saved game directory goes into its box before the window shows.
  controller_->LoadSettings();
}

Win32MainWindow::~Win32MainWindow() {
  if (main_ != nullptr) DestroyWindow(main_);
  if (application_ != nullptr) DestroyWindow(application_);
}

HWND Win32MainWindow::AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style,
                                 DWORD ex_style, int left, int top, int width, int height, int id) {
  HWND control = CreateWindowExW(
      ex_style, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, left, top, width, height,
      main_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  return control;
}

void Win32MainWindow::CreateControls() {
  HDC dc = GetDC(main_);
  HGDIOBJ old_font = SelectObject(dc, font_.get());
  // In the layout's order: the labels, then the rest in tab order, as the order of creation
  // is the order of Tab.
  for (const layout::Control& row : layout::Controls()) {
    const std::wstring text = Utf8ToWide(row.text);
    const wchar_t* window_class = L"BUTTON";
    DWORD style = WS_TABSTOP;
    DWORD ex_style = 0;
    int width = row.rect.width;
    switch (row.kind) {
      case layout::Kind::kLabel: {
        window_class = L"STATIC";
        style = SS_LEFT | SS_NOPREFIX;
        // A label sizes itself to its caption: at least the designed width, more where a
        // substitute face needs it.
        SIZE size = {};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        if (size.cx > width) width = size.cx;
        break;
      }
      case layout::Kind::kEdit:
        window_class = L"EDIT";
        style |= ES_AUTOHSCROLL;
        ex_style = WS_EX_CLIENTEDGE;
        break;
      case layout::Kind::kButton:
        window_class = L"BUTTON";
        style |= BS_PUSHBUTTON;
        break;
      case layout::Kind::kCheckBox:
        window_class = L"BUTTON";
        style |= BS_AUTOCHECKBOX;
        break;
    }
    HWND control = AddControl(window_class, text, style, ex_style, row.rect.left, row.rect.top,
                              width, row.rect.height, ControlId(row.role));
    if (row.checked) SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
  }
  SelectObject(dc, old_font);
  ReleaseDC(main_, dc);
}

HWND Win32MainWindow::Control(layout::Role role) const {
  return GetDlgItem(main_, ControlId(role));
}

int Win32MainWindow::Run() {
  ShowWindow(application_, SW_SHOWNOACTIVATE);
  ShowWindow(main_, SW_SHOWNORMAL);
  UpdateWindow(main_);
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0 && got != -1) {
    // Tab and Shift-Tab between the controls, as in a dialog: in the main window, a list
    // window and the progress window alike (the windows with controls of their own).
    HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && (GetWindowLongPtrW(root, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0 &&
        IsDialogMessageW(root, &message)) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return got == -1 ? 1 : static_cast<int>(message.wParam);
}

LRESULT CALLBACK Win32MainWindow::ApplicationProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->application_ != window) {
    return DefWindowProcW(window, message, w, l);
  }
  return self->OnApplicationMessage(message, w, l);
}

LRESULT CALLBACK Win32MainWindow::MainProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->main_ != window) return DefWindowProcW(window, message, w, l);
  return self->OnMainMessage(message, w, l);
}

LRESULT Win32MainWindow::OnApplicationMessage(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CLOSE:
      // The task bar entry's Close closes the main window.
      if (main_ != nullptr) PostMessageW(main_, WM_CLOSE, 0, 0);
      return 0;
    case WM_ENDSESSION:
      // The logon ends: the same shutdown at once, so the directory is saved.
      if (w != 0 && main_ != nullptr) DestroyWindow(main_);
      return 0;
    default:
      return DefWindowProcW(application_, message, w, l);
  }
}

LRESULT Win32MainWindow::OnMainMessage(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_ACTIVATE:
      // The first control in tab order gets the focus when the window first becomes active.
      if (LOWORD(w) != WA_INACTIVE && !focused_once_) {
        focused_once_ = true;
        SetFocus(Control(layout::Role::kDirEdit));
        return 0;
      }
      break;
    case WM_COMMAND:
      if (HIWORD(w) == BN_CLICKED) {
        if (LOWORD(w) == ControlId(layout::Role::kSelectButton)) {
          controller_->ChooseGameDirectory();
          return 0;
        }
        if (LOWORD(w) == ControlId(layout::Role::kRunButton)) {
          controller_->Run();
          return 0;
        }
      }
      break;
    case WM_CONTEXTMENU:
      // An edit box keeps its own menu.
      {
        HWND from = reinterpret_cast<HWND>(w);
        if (from == Control(layout::Role::kDirEdit) || from == Control(layout::Role::kEasyEdit) ||
            from == Control(layout::Role::kHardEdit)) {
          break;
        }
        ShowContextMenu(from, l);
      }
      return 0;
    case WM_INITMENUPOPUP:
      if (HIWORD(l) != 0) {
        EnableMenuItem(reinterpret_cast<HMENU>(w), kLastRunCommand,
                       MF_BYCOMMAND | (commands_->HasLastRun() ? MF_ENABLED : MF_GRAYED));
      }
      break;
    case WM_SYSCOMMAND:
      switch (w & 0xFFF0) {
        case kPreviewCommand:
        case kLastRunCommand:
        case kRestoreCommand:
          OnMenuCommand(static_cast<UINT>(w & 0xFFF0));
          return 0;
        default:
          break;
      }
      break;
    case WM_CLOSE:
      DestroyWindow(main_);
      return 0;
    case WM_DESTROY: {
      // Hidden first; a job under way ends; then the directory saved while every control
      // still exists.
      ShowWindow(main_, SW_HIDE);
      runner_.reset();
      controller_->SaveSettings();
      PostQuitMessage(0);
      return 0;
    }
    case WM_NCDESTROY: {
      // The last message to the window: its default handling still needs the handle.
      const LRESULT result = DefWindowProcW(main_, message, w, l);
      main_ = nullptr;
      return result;
    }
    default:
      break;
  }
  return DefWindowProcW(main_, message, w, l);
}

void Win32MainWindow::ShowContextMenu(HWND from, LPARAM at) {
  POINT point = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (at == -1) {
    // From the keyboard: at the control that has the focus, or the window's middle.
    HWND anchor = from != nullptr && from != main_ ? from : GetFocus();
    if (anchor == nullptr || GetAncestor(anchor, GA_ROOT) != main_) anchor = main_;
    RECT rect = {};
    GetClientRect(anchor, &rect);
    point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(anchor, &point);
  }
  HMENU menu = CreatePopupMenu();
  const UINT last_run = commands_->HasLastRun() ? MF_ENABLED : MF_GRAYED;
  AppendMenuW(menu, MF_STRING, kPreviewCommand, Utf8ToWide(listing_texts::kPreviewItem).c_str());
  AppendMenuW(menu, MF_STRING | last_run, kLastRunCommand,
              Utf8ToWide(listing_texts::kLastRunItem).c_str());
  AppendMenuW(menu, MF_STRING, kRestoreCommand, Utf8ToWide(listing_texts::kRestoreAllItem).c_str());
  const UINT command = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, main_, nullptr));
  DestroyMenu(menu);
  if (command != 0) OnMenuCommand(command);
}

void Win32MainWindow::OnMenuCommand(UINT command) {
  if (runner_ == nullptr || runner_->busy()) return;
  switch (command) {
    case kPreviewCommand:
      commands_->Preview();
      break;
    case kLastRunCommand:
      commands_->ShowLastRun();
      break;
    case kRestoreCommand:
      commands_->RestoreEverything();
      break;
    default:
      break;
  }
}

void Win32MainWindow::StartJob(std::unique_ptr<ListingJob> job, const std::string& label,
                               std::function<void(ListingJob&)> done) {
  runner_->Start(main_, std::move(job), label, std::move(done));
}

void Win32MainWindow::OpenList(std::unique_ptr<ListWindow> list) {
  Win32ListWindow::Open(instance_, main_, *runner_, std::move(list));
}

bool Win32MainWindow::Confirm(const std::string& title, const std::string& text) {
  // A restore of thousands of charts is not started by a stray Enter.
  return ShowBox(title, text, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}

std::string Win32MainWindow::TextOf(layout::Role role) const {
  HWND control = Control(role);
  int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return WideToUtf8(text);
}

std::string Win32MainWindow::GameDirectoryText() { return TextOf(layout::Role::kDirEdit); }

void Win32MainWindow::SetGameDirectoryText(const std::string& text) {
  SetWindowTextW(Control(layout::Role::kDirEdit), Utf8ToWide(text).c_str());
}

std::string Win32MainWindow::EasyText() { return TextOf(layout::Role::kEasyEdit); }
std::string Win32MainWindow::HardText() { return TextOf(layout::Role::kHardEdit); }

bool Win32MainWindow::ReportChecked() {
  return SendMessageW(Control(layout::Role::kLogCheckBox), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32MainWindow::SetBusy(bool busy) {
  EnableWindow(Control(layout::Role::kSelectButton), !busy);
  EnableWindow(Control(layout::Role::kRunButton), !busy);
  SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
  // The run keeps the message loop waiting: draw the buttons' state now.
  UpdateWindow(main_);
}

// A box owned by the application window; the main window is disabled while it shows, and
// the window that was active before is active again after.
int Win32MainWindow::ShowBox(const std::string& title, const std::string& text, UINT type) {
  HWND active = GetActiveWindow();
  bool enabled = main_ != nullptr && IsWindowEnabled(main_);
  if (enabled) EnableWindow(main_, FALSE);
  int answer = MessageBoxW(application_, Utf8ToWide(text).c_str(), Utf8ToWide(title).c_str(),
                           type | MB_SETFOREGROUND);
  if (enabled) EnableWindow(main_, TRUE);
  if (active != nullptr && IsWindow(active)) SetActiveWindow(active);
  return answer;
}

void Win32MainWindow::ShowMessage(const std::string& title, const std::string& text) {
  ShowBox(title, text, MB_OK);
}

void Win32MainWindow::ShowError(const std::string& title, const std::string& text) {
  ShowBox(title, text, MB_OK | MB_ICONSTOP);
}

std::optional<std::string> Win32MainWindow::ChooseFolder(const std::string& prompt) {
  std::wstring title = Utf8ToWide(prompt);
  wchar_t display[MAX_PATH] = {};
  BROWSEINFOW info = {};
  info.hwndOwner = application_;
  info.pidlRoot = nullptr;  // the desktop, with nothing preselected
  info.pszDisplayName = display;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) return std::nullopt;
  // A path of any length.
  std::vector<wchar_t> path(MAX_PATH);
  bool ok = false;
  for (DWORD size = MAX_PATH; size <= 32768 && !ok; size *= 2) {
    path.assign(size, L'\0');
    ok = SHGetPathFromIDListEx(chosen, path.data(), size, GPFIDL_DEFAULT) != FALSE;
  }
  CoTaskMemFree(chosen);
  if (!ok) return std::nullopt;
  return WideToUtf8(path.data());
}

bool Win32MainWindow::PlaceOnClipboard(const std::string& text) {
  // The code page's text and, beside it, the same as Unicode, so that every program pastes
  // the same characters whatever the clipboard's locale.
  std::string ansi = platform_.FromUtf8(text);
  std::wstring wide = Utf8ToWide(text);
  if (!OpenClipboard(application_)) return false;
  bool placed = false;
  if (EmptyClipboard()) {
    HGLOBAL ansi_memory = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
    HGLOBAL wide_memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    if (ansi_memory != nullptr && wide_memory != nullptr) {
      std::memcpy(GlobalLock(ansi_memory), ansi.c_str(), ansi.size() + 1);
      GlobalUnlock(ansi_memory);
      std::memcpy(GlobalLock(wide_memory), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
      GlobalUnlock(wide_memory);
      placed = SetClipboardData(CF_TEXT, ansi_memory) != nullptr;
      if (placed) ansi_memory = nullptr;  // the clipboard's now
      if (placed && SetClipboardData(CF_UNICODETEXT, wide_memory) != nullptr) {
        wide_memory = nullptr;
      }
    }
    if (ansi_memory != nullptr) GlobalFree(ansi_memory);
    if (wide_memory != nullptr) GlobalFree(wide_memory);
  }
  CloseClipboard();
  return placed;
}

}  // namespace lumwick
