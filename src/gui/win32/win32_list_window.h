#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/list_window.h"
#include "app/list_window_view.h"
#include "gui/win32/win32_font.h"

namespace lumwick {

class Win32JobRunner;

// The list window in plain Win32: the per-level table before and after, the filter, the
// search box, the chart rows in an owner-data list view (the cells are asked for only as
// they are shown, so a list of any length opens and scrolls at once), and the buttons that
// export them, copy their paths and (for a preview) make the run; the wiring from their
// messages to the list window's behaviour (ListWindow). It owns itself: it is deleted when
// its window is destroyed.
class Win32ListWindow : private ListWindowView {
 public:
  // Jobs are made by `runner`, which outlives the window.
  static Win32ListWindow* Open(HINSTANCE instance, HWND owner, Win32JobRunner& runner,
                               std::unique_ptr<ListWindow> list);

  HWND window() const { return window_; }

 private:
  Win32ListWindow(HINSTANCE instance, Win32JobRunner& runner, std::unique_ptr<ListWindow> list);
  ~Win32ListWindow() override;

  // ListWindowView.
  void StartJob(std::unique_ptr<ListingJob> job, const std::string& label,
                std::function<void(ListingJob&)> done) override;
  void ShowListing() override;
  std::optional<SaveChoice> ChooseSaveFile(const std::string& prompt,
                                           const SaveCheck& refusal) override;
  void ShowError(const std::string& title, const std::string& text) override;

  Win32ListWindow(const Win32ListWindow&) = delete;
  Win32ListWindow& operator=(const Win32ListWindow&) = delete;

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT OnMessage(UINT message, WPARAM w, LPARAM l);
  LRESULT OnNotify(NMHDR* header);
  void CreateControls();
  HWND AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style,
                  DWORD ex_style, int id);
  // Places the controls in the window's client area; each part places its controls from `y`
  // (or `top`) down and returns where the next part begins.
  using Place = std::function<void(HWND control, int left, int top, int width, int height)>;
  void Layout();
  int LayOutLevelTable(int y, int width, const Place& place);
  int LayOutFilterRow(int y, int width, const Place& place);
  void LayOutButtons(int top, int width, const Place& place);
  void OnFilterChosen();
  void AddSortTip();
  // The least width of the window's client area: the level table's numbers fit.
  int LeastClientWidth() const;
  void SetUpColumns();
  void ShowSortMark();
  void FillLevelTable();
  void RowsChanged();
  // Shows the view's notice above the rows, or hides it: whether the rows move for it.
  bool ShowNotice();
  void CopyPaths();
  void SelectAll();
  int Width(std::string_view utf8) const;

  HINSTANCE instance_;
  Win32JobRunner& runner_;
  std::unique_ptr<ListWindow> behaviour_;
  HWND window_ = nullptr;
  OwnedFont font_ = CreateDesignedFont();
  HWND cut_short_ = nullptr;
  HWND level_table_ = nullptr;
  HWND filter_label_ = nullptr;
  HWND filter_box_ = nullptr;
  HWND search_label_ = nullptr;
  HWND search_edit_ = nullptr;
  HWND row_count_ = nullptr;
  HWND notice_ = nullptr;
  HWND list_ = nullptr;
  HWND export_button_ = nullptr;
  HWND copy_button_ = nullptr;
  HWND run_button_ = nullptr;
  HWND close_button_ = nullptr;
  HWND sort_tip_ = nullptr;
  std::wstring sort_tip_text_;
  int columns_shown_ = 0;
};

}  // namespace lumwick
