#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/run_listing.h"

namespace lumwick {

// What a list window shows.
enum class ListKind : int { kPreview, kRun, kRestore };

// The list window in plain Win32: the per-level table before and after, the filter, the
// search box, the chart rows in an owner-data list view (the cells are asked for only as
// they are shown, so a list of any length opens and scrolls at once), and the buttons that
// export them, copy their paths and (for a preview) make the run. It owns itself: it is
// deleted when its window is destroyed.
class Win32ListWindow {
 public:
  // `run`: makes the run the preview foresaw, and calls back with its list (null when it
  // made none); empty for a list that offers no run.
  using RunFn =
      std::function<void(HWND owner, std::function<void(std::shared_ptr<const RunListing>)> shown)>;
  static Win32ListWindow* Open(HINSTANCE instance, HWND owner, std::string title,
                               std::shared_ptr<const RunListing> listing, ListKind kind, RunFn run);

  HWND window() const { return window_; }
  // Shows another list in the window (the run's after its preview).
  void Show(std::shared_ptr<const RunListing> listing, ListKind kind);

 private:
  Win32ListWindow(HINSTANCE instance, std::string title, RunFn run);
  ~Win32ListWindow();
  Win32ListWindow(const Win32ListWindow&) = delete;
  Win32ListWindow& operator=(const Win32ListWindow&) = delete;

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT OnMessage(UINT message, WPARAM w, LPARAM l);
  LRESULT OnNotify(NMHDR* header);
  void CreateControls();
  HWND AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style,
                  DWORD ex_style, int id);
  void Layout();
  void SetUpColumns();
  void ShowSortMark();
  void FillLevelTable();
  void RowsChanged();
  // Shows the view's notice above the rows, or hides it: whether the rows move for it.
  bool ShowNotice();
  void Export();
  void CopyPaths();
  void SelectAll();
  int Width(std::string_view utf8) const;

  HINSTANCE instance_;
  std::string title_;
  RunFn run_;
  std::optional<ListingView> view_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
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
  int columns_shown_ = 0;
  int sort_column_ = -1;
  bool descending_ = false;
};

}  // namespace lumwick
