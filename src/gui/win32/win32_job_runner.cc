/*
 * Runs a listing job beside the message loop. Start hands the job to thread_, builds a hidden
 * progress window, disables the other windows, sets two timers and only then lets the thread go.
 * The timers refresh the count and reveal the window; the thread tells of its end by posting
 * kJobDone, so Finish does its work on the thread that owns the windows. ProgressProc finds the
 * runner through a pointer kept in the window's user data and passes messages to
 * OnProgressMessage.
 */
#include "gui/win32/win32_job_runner.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>  // needs windows.h first
// clang-format on

#include "app/listing_texts.h"
#include "gui/win32/win32_font.h"
#include "platform/win32/wide_text.h"

namespace lumwick {

namespace {

using win32::Utf8ToWide;

constexpr wchar_t kProgressClass[] = L"LumwickProgress";
constexpr UINT kJobDone = WM_APP + 1;
constexpr UINT_PTR kCountTimer = 1;
constexpr UINT_PTR kShowTimer = 2;
// A job that ends sooner shows no progress window: nothing flashes by.
constexpr UINT kShowAfterMs = 300;
constexpr int kWidth = 340;
constexpr int kHeight = 112;

}  // namespace

Win32JobRunner::Win32JobRunner(HINSTANCE instance) : instance_(instance) {
  WNDCLASSEXW progress_class = {};
  progress_class.cbSize = sizeof progress_class;
  progress_class.lpfnWndProc = ProgressProc;
  progress_class.hInstance = instance_;
  progress_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Windows takes a system colour in place of a brush, as its index plus one.
  progress_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  progress_class.lpszClassName = kProgressClass;
  RegisterClassExW(&progress_class);
}

Win32JobRunner::~Win32JobRunner() {
  // The thread is stopped first because it posts to the progress window; the others are enabled
  // before that window goes, as in Finish.
  if (thread_.busy()) {
    thread_.Stop();
    EnableOthers();
    if (progress_ != nullptr && IsWindow(progress_)) DestroyWindow(progress_);
  }
}

void Win32JobRunner::Start(HWND owner, std::unique_ptr<ListingJob> job,
                           const std::string& label_utf8, std::function<void(ListingJob&)> done) {
  // This has to come before progress_ and disabled_ are touched: while another job is held, they
  // still belong to it.
  if (!thread_.Take(std::move(job), std::move(done))) return;

  // Centred on the window it was started from.
  RECT frame = {0, 0, kWidth, kHeight};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  // kWidth by kHeight is the client area the controls are placed in; the caption and borders are
  // added here.
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT around = {};
  GetWindowRect(owner, &around);
  // With an owner from 100 to 900 and a width of 346, left is (1000 - 346) / 2 = 327, which puts
  // both middles at 500.
  const int left = (around.left + around.right - width) / 2;
  const int top = (around.top + around.bottom - height) / 2;
  // Without WS_VISIBLE the window stays hidden until kShowTimer fires. The last argument reaches
  // ProgressProc in WM_NCCREATE.
  progress_ = CreateWindowExW(ex_style, kProgressClass, L"Lumwick", style, left, top, width, height,
                              owner, nullptr, instance_, this);
  auto add = [&](const wchar_t* window_class, const std::wstring& text, DWORD control_style, int x,
                 int y, int w, int h, int id) {
    HWND control = CreateWindowExW(
        0, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | control_style, x, y, w, h, progress_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    return control;
  };
  add(L"STATIC", Utf8ToWide(label_utf8), SS_LEFT | SS_NOPREFIX, 12, 12, kWidth - 24, 14, -1);
  // The number of charts is not known before the walk: a bar that only moves.
  HWND bar = add(PROGRESS_CLASSW, L"", PBS_MARQUEE, 12, 32, kWidth - 24, 16, -1);
  SendMessageW(bar, PBM_SETMARQUEE, TRUE, 50);
  count_ = add(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 12, 56, kWidth - 24, 14, -1);
  // Its left edge is 340 - 96 = 244 and its right edge 328, which leaves the same 12 pixels as on
  // the left.
  cancel_ = add(L"BUTTON", Utf8ToWide(listing_texts::kCancelButton), WS_TABSTOP | BS_DEFPUSHBUTTON,
                kWidth - 96, kHeight - 34, 84, 24, IDCANCEL);
  ShowCount();

  // Every other window of the program waits for the job: no second run may start meanwhile.
  disabled_.clear();
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM self) -> BOOL {
        auto* runner = reinterpret_cast<Win32JobRunner*>(self);
        // Windows that are already disabled are not recorded, so EnableOthers cannot enable one
        // that something else had disabled.
        if (window != runner->progress_ && IsWindowVisible(window) && IsWindowEnabled(window)) {
          EnableWindow(window, FALSE);
          runner->disabled_.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(this));
  SetTimer(progress_, kShowTimer, kShowAfterMs, nullptr);
  SetTimer(progress_, kCountTimer, 100, nullptr);

  // The thread gets a copy of the handle and so never reads progress_, which Finish clears.
  HWND target = progress_;
  thread_.Run([target] { PostMessageW(target, kJobDone, 0, 0); });
}

void Win32JobRunner::ShowCount() {
  if (!thread_.busy() || count_ == nullptr) return;
  SetWindowTextW(count_, Utf8ToWide(thread_.CountText()).c_str());
}

void Win32JobRunner::EnableOthers() {
  for (HWND window : disabled_) {
    // A window may have been destroyed while the job ran.
    if (IsWindow(window)) EnableWindow(window, TRUE);
  }
  disabled_.clear();
}

void Win32JobRunner::Finish() {
  thread_.Finish([this] {
    // The others first, so that activation goes back to the window the job was started from.
    EnableOthers();
    KillTimer(progress_, kCountTimer);
    KillTimer(progress_, kShowTimer);
    DestroyWindow(progress_);
    progress_ = nullptr;
    count_ = nullptr;
    cancel_ = nullptr;
  });
}

LRESULT CALLBACK Win32JobRunner::ProgressProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32JobRunner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE has stored the pointer.
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  return self->OnProgressMessage(window, message, w, l);
}

LRESULT Win32JobRunner::OnProgressMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_TIMER:
      if (w == kCountTimer) ShowCount();
      if (w == kShowTimer) {
        KillTimer(window, kShowTimer);
        ShowWindow(window, SW_SHOWNORMAL);
        SetFocus(cancel_);
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(w) == IDCANCEL && thread_.busy()) {
        // A preview stops at once; a run finishes the rename under way.
        thread_.Cancel();
        EnableWindow(cancel_, FALSE);
      }
      return 0;
    // Returning without DefWindowProcW keeps the window alive; it goes when kJobDone arrives.
    case WM_CLOSE:
      // Closing the progress window by its frame cancels, as its button does.
      if (thread_.busy()) {
        thread_.Cancel();
        EnableWindow(cancel_, FALSE);
      }
      return 0;
    case kJobDone:
      // Only a job still held, and the window made for it, can be finished.
      if (thread_.busy() && window == progress_) Finish();
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

}  // namespace lumwick
