/*
 * Shows a listing in a window of its own: a table of counts per level, a filter and search row,
 * the rows themselves and a line of buttons. Control messages go to behaviour_, which holds the
 * listing and its sort, filter and search; when it reports a change, the matching parts here are
 * refreshed. The row list stores no texts: it is told a row count and asks for each cell as it
 * draws. So a change of rows has to end in RowsChanged, or the list goes on with the old count.
 * Open makes the object, and the window's last message deletes it.
 */
#include "gui/win32/win32_list_window.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>  // needs windows.h first
#include <commdlg.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/listing_texts.h"
#include "gui/win32/win32_font.h"
#include "gui/win32/win32_job_runner.h"
#include "platform/win32/wide_text.h"

namespace lumwick {

namespace {

using win32::Utf8ToWide;
using win32::WideToUtf8;

constexpr wchar_t kListClass[] = L"LumwickListWindow";
// The ids run from 200 to 205, clear of IDCANCEL, which is 2 and serves the close button.
enum ControlId { kFilterBox = 200, kSearchEdit, kList, kExportButton, kCopyButton, kRunButton };

constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kLineHeight = 14;
constexpr int kRowHeight = 22;     // the filter's row: the combo box's height at the font
constexpr int kButtonHeight = 25;  // as the main window's buttons

std::wstring TextOf(HWND control) {
  // The length leaves out the closing null, but GetWindowTextW needs room for it. For "abc" the
  // buffer has 4 places, 3 characters are reported, and the resize drops the null. An empty or
  // failed read gives an empty string.
  int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

void InsertColumn(HWND list, int column, const std::wstring& title, int width, int format) {
  LVCOLUMNW info = {};
  info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
  info.fmt = format;
  info.cx = width;
  // The structure also serves for reading titles and so wants a writable pointer; inserting a
  // column only reads from it.
  info.pszText = const_cast<wchar_t*>(title.c_str());
  info.iSubItem = column;
  SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
               reinterpret_cast<LPARAM>(&info));
}

void SetCell(HWND list, int row, int column, const std::string& utf8) {
  std::wstring text = Utf8ToWide(utf8);
  LVITEMW item = {};
  item.iSubItem = column;
  item.pszText = text.data();
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

// Returns a window that deletes its own object in WM_NCDESTROY, so the caller must not delete it,
// and a kept pointer is dead once the window has closed or its owner is destroyed.
Win32ListWindow* Win32ListWindow::Open(HINSTANCE instance, HWND owner, Win32JobRunner& runner,
                                       std::unique_ptr<ListWindow> list) {
  // A window class can be registered only once under its name, and this function runs for every
  // list opened.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW list_class = {};
    list_class.cbSize = sizeof list_class;
    list_class.lpfnWndProc = Proc;
    list_class.hInstance = instance;
    list_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    list_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    list_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    list_class.lpszClassName = kListClass;
    RegisterClassExW(&list_class);
    registered = true;
  }
  auto* self = new Win32ListWindow(instance, runner, std::move(list));
  // Owned by the main window: above it, and gone with it.
  RECT frame = {0, 0, kListWindowWidth, kListWindowHeight};
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const DWORD ex_style = WS_EX_CONTROLPARENT;
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  CreateWindowExW(ex_style, kListClass, L"", style, CW_USEDEFAULT, CW_USEDEFAULT,
                  frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, instance,
                  self);
  if (self->window_ == nullptr) {
    delete self;
    return nullptr;
  }
  // The order matters: ShowListing fills and measures the controls, so they must exist first. The
  // window is shown last, already laid out.
  self->CreateControls();
  self->behaviour_->set_view(self);
  self->ShowListing();
  ShowWindow(self->window_, SW_SHOWNORMAL);
  SetFocus(self->list_);
  return self;
}

Win32ListWindow::Win32ListWindow(HINSTANCE instance, Win32JobRunner& runner,
                                 std::unique_ptr<ListWindow> list)
    : instance_(instance), runner_(runner), behaviour_(std::move(list)) {}

// Takes back the pointer given to set_view in Open, so that behaviour_ is not left with a view
// that is gone.
Win32ListWindow::~Win32ListWindow() { behaviour_->set_view(nullptr); }

void Win32ListWindow::StartJob(std::unique_ptr<ListingJob> job, const std::string& label,
                               std::function<void(ListingJob&)> done) {
  // With this window as the owner, the progress window is centred on it, and the runner disables
  // it until the job ends.
  runner_.Start(window_, std::move(job), label, std::move(done));
}

int Win32ListWindow::Width(std::string_view utf8) const {
  return TextWidth(window_, font_.get(), utf8);
}

// The position and the size of 10 by 10 are placeholders, as Layout places every control. The font
// belongs to this object and has to outlive the controls; it does, since the object is deleted
// only after its child windows are destroyed.
HWND Win32ListWindow::AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style,
                                 DWORD ex_style, int id) {
  HWND control = CreateWindowExW(
      ex_style, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  return control;
}

void Win32ListWindow::CreateControls() {
  cut_short_ =
      AddControl(L"STATIC", Utf8ToWide(listing_texts::kCutShort), SS_LEFT | SS_NOPREFIX, 0, -1);

  // The per-level table: a column for each level and the total, a row for each count.
  level_table_ =
      AddControl(WC_LISTVIEWW, L"", LVS_REPORT | LVS_NOSORTHEADER | LVS_SINGLESEL | LVS_NOSCROLL,
                 WS_EX_CLIENTEDGE, -1);
  SendMessageW(level_table_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, LVS_EX_GRIDLINES);
  InsertColumn(level_table_, 0, L"", 10, LVCFMT_LEFT);
  // Column 0 holds the row names, so level 0 stands in column 1. The widths of 10 are placeholders
  // until LayOutLevelTable sets them.
  for (int level = 0; level < ListingView::kLevelTableLevels; ++level) {
    std::wstring title =
        level < kLevelCount ? std::to_wstring(level) : Utf8ToWide(listing_texts::kTotalRow);
    InsertColumn(level_table_, level + 1, title, 10, LVCFMT_RIGHT);
  }
  // Field 0 of the names has no row here: row 0 takes the name of field 1, row 1 that of field 2.
  // FillLevelTable counts the same way.
  for (int count = 0; count < ListingView::kLevelTableFields - 1; ++count) {
    std::wstring name = Utf8ToWide(listing_texts::kLevelTableFields[count + 1]);
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = count;
    item.pszText = name.data();
    SendMessageW(level_table_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }

  filter_label_ = AddControl(L"STATIC", Utf8ToWide(listing_texts::kFilterLabel),
                             SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0, -1);
  filter_box_ =
      AddControl(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, kFilterBox);
  // The entries go in by the order of the ListFilter values, and the box does not sort them,
  // because OnFilterChosen casts the chosen index straight back to a ListFilter.
  for (int filter = 0; filter < kListFilterCount; ++filter) {
    std::wstring name = Utf8ToWide(listing_texts::FilterName(static_cast<ListFilter>(filter)));
    SendMessageW(filter_box_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so this sets what the box shows without calling
  // SetFilter.
  SendMessageW(filter_box_, CB_SETCURSEL, static_cast<WPARAM>(ListFilter::kChanged), 0);
  search_label_ = AddControl(L"STATIC", Utf8ToWide(listing_texts::kSearchLabel),
                             SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0, -1);
  search_edit_ =
      AddControl(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, kSearchEdit);
  std::wstring placeholder = Utf8ToWide(listing_texts::kSearchPlaceholder);
  // TRUE keeps the placeholder visible while the empty field has the focus.
  SendMessageW(search_edit_, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(placeholder.c_str()));
  row_count_ =
      AddControl(L"STATIC", L"", SS_RIGHT | SS_NOPREFIX | SS_CENTERIMAGE | SS_ENDELLIPSIS, 0, -1);

  notice_ = AddControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, -1);
  ShowWindow(notice_, SW_HIDE);

  // The rows: one height for all, never measured, the texts asked for as they are shown.
  list_ = AddControl(WC_LISTVIEWW, L"", LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP,
                     WS_EX_CLIENTEDGE, kList);
  const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_HEADERDRAGDROP;
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  AddSortTip();

  const DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
  export_button_ =
      AddControl(L"BUTTON", Utf8ToWide(listing_texts::kExportButton), button, 0, kExportButton);
  copy_button_ =
      AddControl(L"BUTTON", Utf8ToWide(listing_texts::kCopyButton), button, 0, kCopyButton);
  run_button_ = AddControl(L"BUTTON", Utf8ToWide(listing_texts::kRunButton), button, 0, kRunButton);
  // Escape and the close box close the window, as this button does.
  close_button_ =
      AddControl(L"BUTTON", Utf8ToWide(listing_texts::kCloseButton), button, 0, IDCANCEL);
}

void Win32ListWindow::AddSortTip() {
  // The header's tip: how the rows are sorted, from the mouse and from the keyboard.
  HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
  // The tip is owned by this window and is destroyed with it.
  sort_tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                              nullptr, instance_, nullptr);
  if (sort_tip_ == nullptr || header == nullptr) return;
  sort_tip_text_ = Utf8ToWide(listing_texts::kSortHelp);
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof tool;
  // TTF_IDISHWND says that uId is a window handle, here the header's. TTF_SUBCLASS lets the tip
  // watch that window's mouse messages itself, so none need to be passed on.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(header);
  tool.lpszText = sort_tip_text_.data();
  SendMessageW(sort_tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // Wrapped, not one line across the screen.
  SendMessageW(sort_tip_, TTM_SETMAXTIPWIDTH, 0, 480);
}

// Adds up the margins, the table's two edges, the row names and the level columns, with 0 as the
// spare room to share. Edges of 2, names of 60 and columns of 500 in all give 16 + 4 + 60 + 500 =
// 580. The result depends on the listing's numbers, so it is worked out afresh each time.
int Win32ListWindow::LeastClientWidth() const {
  const MeasureText measure = [this](std::string_view utf8) { return Width(utf8); };
  int least = 2 * kMargin + 2 * GetSystemMetrics(SM_CXEDGE) + LevelNamesWidth(measure);
  for (int width : LevelColumnWidths(behaviour_->rows(), measure, 0)) least += width;
  return least;
}

// Brings every part in line with the listing. What is shown or hidden is settled before Layout,
// which gives room only to visible lines, and Layout comes before SetUpColumns, which may measure
// the list's client width.
void Win32ListWindow::ShowListing() {
  SetWindowTextW(window_, Utf8ToWide(behaviour_->Caption()).c_str());
  // Wide enough for the level table's numbers.
  RECT client = {};
  GetClientRect(window_, &client);
  if (client.right < LeastClientWidth()) {
    RECT frame = {};
    GetWindowRect(window_, &frame);
    // Widens the outer frame by what the client area lacks: a frame of 616 with a client width of
    // 600 and a least width of 640 becomes 656. The flags leave the position alone.
    SetWindowPos(window_, nullptr, 0, 0,
                 frame.right - frame.left + LeastClientWidth() - client.right,
                 frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(cut_short_, behaviour_->CutShort() ? SW_SHOWNA : SW_HIDE);
  ShowWindow(run_button_, behaviour_->OffersRun() ? SW_SHOWNA : SW_HIDE);
  ShowNotice();
  Layout();
  SetUpColumns();
  FillLevelTable();
  RowsChanged();
  // The controls may have moved (the cut-short line): nothing of their old places stays.
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Replaces all columns of the row list. Drawing is off meanwhile, and the repaint is left to
// RowsChanged, which both callers run afterwards.
void Win32ListWindow::SetUpColumns() {
  const ListingView& rows = behaviour_->rows();
  const int count = rows.ColumnCount();
  const MeasureText width = [this](std::string_view utf8) { return Width(utf8); };
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  // Deleted from the last to the first, so that the remaining indexes stay valid.
  for (; columns_shown_ > 0; --columns_shown_) {
    SendMessageW(list_, LVM_DELETECOLUMN, static_cast<WPARAM>(columns_shown_ - 1), 0);
  }
  if (rows.filter() == ListFilter::kUnmatched) {
    RECT client = {};
    GetClientRect(list_, &client);
    const int least = UnmatchedColumnWidth(width);
    // One column fills the list but leaves room for a vertical scroll bar, so no horizontal one is
    // needed. A client width of 800 and a bar of 17 give 783, unless the least width is larger.
    const int column_width =
        std::max(least, static_cast<int>(client.right) - GetSystemMetrics(SM_CXVSCROLL));
    InsertColumn(list_, 0, Utf8ToWide(rows.ColumnTitle(0)), column_width, LVCFMT_LEFT);
  } else {
    for (int column = 0; column < count; ++column) {
      const auto chart_column = static_cast<ListColumn>(column);
      const int format = chart_column == ListColumn::kLevel ? LVCFMT_RIGHT : LVCFMT_LEFT;
      InsertColumn(list_, column, Utf8ToWide(rows.ColumnTitle(column)),
                   ColumnWidth(chart_column, width), format);
    }
  }
  columns_shown_ = count;
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  ShowSortMark();
}

void Win32ListWindow::ShowSortMark() {
  HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
  // Dragging a header changes the order on screen but not a column's index, so the index can be
  // compared with sort_column() whatever the user has rearranged.
  for (int column = 0; column < columns_shown_; ++column) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&item));
    // The format is read first and written back whole, because it also carries the column's
    // alignment. Both arrows are cleared so that the previous sort column loses its mark.
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (column == behaviour_->sort_column()) {
      item.fmt |= behaviour_->descending() ? HDF_SORTDOWN : HDF_SORTUP;
    }
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&item));
  }
}

void Win32ListWindow::FillLevelTable() {
  for (int level = 0; level < ListingView::kLevelTableLevels; ++level) {
    for (int count = 1; count < ListingView::kLevelTableFields; ++count) {
      // Level 3 with count 2 goes to row 1, column 4: the names take up column 0, and field 0 has
      // no row.
      SetCell(level_table_, count - 1, level + 1, behaviour_->rows().LevelCell(level, count));
    }
  }
}

// Has to follow each change of filter, search, sort or listing. An item index of -1 addresses all
// rows at once, and the empty state under the mask clears both flags.
void Win32ListWindow::RowsChanged() {
  // Row numbers change meaning: nothing stays selected.
  LVITEMW none = {};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  SendMessageW(list_, LVM_SETITEMCOUNT, behaviour_->rows().RowCount(), 0);
  // The repaint is what makes the list ask for the new cells through LVN_GETDISPINFOW. After a
  // sort the count is the same, yet the texts are not.
  InvalidateRect(list_, nullptr, FALSE);
  SetWindowTextW(row_count_, Utf8ToWide(behaviour_->RowCountText()).c_str());
}

// Returns whether the notice appeared or disappeared, not whether its text changed, because only
// the former moves the controls below it.
bool Win32ListWindow::ShowNotice() {
  const std::string_view notice = behaviour_->rows().Notice();
  const bool was_shown = (GetWindowLongPtrW(notice_, GWL_STYLE) & WS_VISIBLE) != 0;
  SetWindowTextW(notice_, Utf8ToWide(notice).c_str());
  ShowWindow(notice_, notice.empty() ? SW_HIDE : SW_SHOWNA);
  return was_shown != !notice.empty();
}

void Win32ListWindow::Layout() {
  // The first WM_SIZE comes while CreateWindowExW is still running, before CreateControls has made
  // the list.
  if (window_ == nullptr || list_ == nullptr) return;
  RECT client = {};
  GetClientRect(window_, &client);
  const int width = client.right - 2 * kMargin;
  int y = kMargin;
  // The moves are collected and applied together, so the controls do not redraw one after another.
  // At most 13 are placed, and the 16 is only a starting size.
  HDWP moves = BeginDeferWindowPos(16);
  const Place place = [&](HWND control, int left, int top, int w, int h) {
    // The handle may change with each call, so the returned one must be kept. Sizes are held at 0
    // or above, as a small window could otherwise make a difference negative.
    moves = DeferWindowPos(moves, control, nullptr, left, top, std::max(w, 0), std::max(h, 0),
                           SWP_NOZORDER | SWP_NOACTIVATE);
  };
  // The style bit is read instead of calling IsWindowVisible, which also asks about the parent:
  // during Open the parent is still hidden, and the line would get no room. When shown, it moves
  // the table from 8 down to 8 + 14 + 6 = 28.
  if ((GetWindowLongPtrW(cut_short_, GWL_STYLE) & WS_VISIBLE) != 0) {
    place(cut_short_, kMargin, y, width, kLineHeight);
    y += kLineHeight + kGap;
  }
  y = LayOutLevelTable(y, width, place);
  y = LayOutFilterRow(y, width, place);
  if ((GetWindowLongPtrW(notice_, GWL_STYLE) & WS_VISIBLE) != 0) {
    place(notice_, kMargin, y, width, 2 * kLineHeight);
    y += 2 * kLineHeight + kGap;
  }
  // The buttons at the bottom, the rows between.
  const int buttons_top = client.bottom - kMargin - kButtonHeight;
  // In a client area 400 high the buttons start at 400 - 8 - 25 = 367. With y at 150 the list gets
  // 367 - 6 - 150 = 211.
  place(list_, kMargin, y, width, buttons_top - kGap - y);
  LayOutButtons(buttons_top, width, place);
  EndDeferWindowPos(moves);
}

int Win32ListWindow::LayOutLevelTable(int y, int width, const Place& place) {
  // Its row names, then the levels and the total, each as wide as its numbers, sharing the
  // rest.
  const MeasureText measure = [this](std::string_view utf8) { return Width(utf8); };
  const int names = LevelNamesWidth(measure);
  // The client edge takes its width from both sides of the table, so the columns share only what
  // is inside.
  const int inner = width - 2 * GetSystemMetrics(SM_CXEDGE);
  const std::vector<int> widths = LevelColumnWidths(behaviour_->rows(), measure, inner - names);
  SendMessageW(level_table_, LVM_SETCOLUMNWIDTH, 0, names);
  for (int level = 0; level < ListingView::kLevelTableLevels; ++level) {
    SendMessageW(level_table_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(level + 1), widths[level]);
  }
  // Tall enough for the header and the four rows, with no scroll bar.
  HWND header = reinterpret_cast<HWND>(SendMessageW(level_table_, LVM_GETHEADER, 0, 0));
  RECT header_rect = {};
  GetWindowRect(header, &header_rect);
  RECT row = {};
  // The message reads from left which rectangle is wanted, then overwrites the structure with the
  // result. Row 0 stands for all, as the rows are equally high.
  row.left = LVIR_BOUNDS;
  SendMessageW(level_table_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  // A header of 20, rows of 17 and edges of 2 give 20 + 4 * 17 + 2 * 2 + 2 = 94.
  const int table_height =
      static_cast<int>(header_rect.bottom - header_rect.top) +
      (ListingView::kLevelTableFields - 1) * static_cast<int>(row.bottom - row.top) +
      2 * GetSystemMetrics(SM_CYEDGE) + 2;
  place(level_table_, kMargin, y, width, table_height);
  return y + table_height + kGap;
}

int Win32ListWindow::LayOutFilterRow(int y, int width, const Place& place) {
  int x = kMargin;
  const int filter_label = Width(listing_texts::kFilterLabel) + 4;
  place(filter_label_, x, y, filter_label, kRowHeight);
  x += filter_label;
  int filter_width = 0;
  // The box is as wide as the longest filter name, plus room for its arrow, so that no choice is
  // cut off.
  for (std::string_view name : listing_texts::kFilters) {
    filter_width = std::max(filter_width, Width(name));
  }
  filter_width += GetSystemMetrics(SM_CXVSCROLL) + 16;
  place(filter_box_, x, y, filter_width, 240);  // the height of the dropped list
  x += filter_width + 12;
  const int search_label = Width(listing_texts::kSearchLabel) + 4;
  place(search_label_, x, y, search_label, kRowHeight);
  x += search_label;
  // Room for six digits on either side of the stroke. A longer text ends in an ellipsis, by the
  // style given in CreateControls.
  const int count_width = Width("000000 / 000000") + Width(listing_texts::kRowsAfter) + 8;
  // The search field takes what is left between its label and the count. With a width of 784, a
  // count of 130 and x at 300 it gets 8 + 784 - 130 - 6 - 300 = 356.
  place(search_edit_, x, y, kMargin + width - count_width - kGap - x, kRowHeight);
  place(row_count_, kMargin + width - count_width, y, count_width, kRowHeight);
  return y + kRowHeight + kGap;
}

void Win32ListWindow::LayOutButtons(int top, int width, const Place& place) {
  auto button_width = [&](const char* text) { return std::max(75, Width(text) + 24); };
  int x = kMargin;
  place(export_button_, x, top, button_width(listing_texts::kExportButton), kButtonHeight);
  x += button_width(listing_texts::kExportButton) + kGap;
  place(copy_button_, x, top, button_width(listing_texts::kCopyButton), kButtonHeight);
  // These two are placed from the right. With a width of 784 and both at the least width of 75,
  // Close starts at 8 + 784 - 75 = 717 and Run at 717 - 6 - 75 = 636.
  x = kMargin + width - button_width(listing_texts::kCloseButton);
  place(close_button_, x, top, button_width(listing_texts::kCloseButton), kButtonHeight);
  x -= kGap + button_width(listing_texts::kRunButton);
  place(run_button_, x, top, button_width(listing_texts::kRunButton), kButtonHeight);
}

LRESULT CALLBACK Win32ListWindow::Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    auto* self = static_cast<Win32ListWindow*>(create->lpCreateParams);
    // Set here because later messages, WM_SIZE among them, reach OnMessage before CreateWindowExW
    // returns.
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32ListWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  // The last message a window gets. The user data is cleared before the delete, and from then on
  // only the plain handle is used, never a member.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete self;
    return DefWindowProcW(window, message, w, l);
  }
  return self->OnMessage(message, w, l);
}

LRESULT Win32ListWindow::OnMessage(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_SIZE:
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(l);
      RECT least = {0, 0, LeastClientWidth(), 0};
      // The least width is a client width, while the tracking limit is for the whole frame. A
      // client of 580 with borders of 16 makes 596, so 640 wins; a wider level table raises the
      // limit.
      AdjustWindowRectEx(&least, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
      limits->ptMinTrackSize.x = std::max(640, static_cast<int>(least.right - least.left));
      limits->ptMinTrackSize.y = 400;
      return 0;
    }
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(l));
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case kFilterBox:
          // A choice in the dropped list shows at once; one that the list's closing takes
          // back is taken back here too.
          if (HIWORD(w) == CBN_SELCHANGE || HIWORD(w) == CBN_CLOSEUP) OnFilterChosen();
          return 0;
        case kSearchEdit:
          // Narrows as one types.
          if (HIWORD(w) == EN_CHANGE && behaviour_->SetSearch(WideToUtf8(TextOf(search_edit_)))) {
            RowsChanged();
          }
          return 0;
        case kExportButton:
          if (HIWORD(w) == BN_CLICKED) behaviour_->Export();
          return 0;
        case kCopyButton:
          if (HIWORD(w) == BN_CLICKED) CopyPaths();
          return 0;
        case kRunButton:
          if (HIWORD(w) == BN_CLICKED) behaviour_->Run();
          return 0;
        case IDCANCEL:
          // Posted, not destroyed here, so that this way out passes the same check as the close
          // box.
          PostMessageW(window_, WM_CLOSE, 0, 0);
          return 0;
        default:
          break;
      }
      break;
    case WM_CLOSE:
      // Not while a run that will show its rows here is under way.
      if (IsWindowEnabled(window_)) DestroyWindow(window_);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, w, l);
}

void Win32ListWindow::OnFilterChosen() {
  const LRESULT chosen = SendMessageW(filter_box_, CB_GETCURSEL, 0, 0);
  if (chosen == CB_ERR) return;
  // Read before SetFilter, which can change it. Columns are rebuilt only when their number
  // differs, so widths the user has dragged survive other filter changes.
  const int columns = behaviour_->rows().ColumnCount();
  if (!behaviour_->SetFilter(static_cast<ListFilter>(chosen))) return;
  if (ShowNotice()) {
    Layout();
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  if (behaviour_->rows().ColumnCount() != columns) SetUpColumns();
  RowsChanged();
}

LRESULT Win32ListWindow::OnNotify(NMHDR* header) {
  // The level table is also a list view and sends the same kinds of messages; they are ignored.
  if (header->hwndFrom != list_) return 0;
  const ListingView& rows = behaviour_->rows();
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
      LVITEMW& item = info->item;
      if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) break;
      // Empty until a text is found, so that the checks below can leave early with a blank cell.
      // They matter because SetFilter changes the rows before RowsChanged gives the list its new
      // count: a request in between may name a row or column that is gone.
      item.pszText[0] = L'\0';
      if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= rows.RowCount()) break;
      if (item.iSubItem >= rows.ColumnCount()) break;
      std::wstring text =
          Utf8ToWide(rows.Cell(static_cast<std::size_t>(item.iItem), item.iSubItem));
      // Cuts a long text to the list's own buffer, closing null included: with room for 260, at
      // most 259 characters are copied.
      lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
      break;
    }
    case LVN_COLUMNCLICK: {
      behaviour_->ColumnClicked(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
      ShowSortMark();
      RowsChanged();
      break;
    }
    case LVN_KEYDOWN: {
      const WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
      // A negative state means the key is down. Letter and digit keys have the codes of their
      // capital letters and digits, which allows the comparison with 'C'.
      if (GetKeyState(VK_CONTROL) < 0 && key == 'C') CopyPaths();
      if (GetKeyState(VK_CONTROL) < 0 && key == 'A') SelectAll();
      // Ctrl with a digit sorts as a click on a header does (the header takes no focus).
      const bool digit = key >= '0' && key <= '9';
      const bool pad_digit = key >= VK_NUMPAD0 && key <= VK_NUMPAD9;
      if (GetKeyState(VK_CONTROL) < 0 && (digit || pad_digit) &&
          behaviour_->SortKey(digit ? key - '0' : key - VK_NUMPAD0)) {
        ShowSortMark();
        RowsChanged();
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

void Win32ListWindow::SelectAll() {
  LVITEMW all = {};
  all.state = LVIS_SELECTED;
  // The focus flag is left out of the mask, so the focused row stays where it was.
  all.stateMask = LVIS_SELECTED;
  SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
}

std::optional<ListWindowView::SaveChoice> Win32ListWindow::ChooseSaveFile(const std::string& prompt,
                                                                          const SaveCheck&) {
  // The chooser asks whether to replace a file before the export's own refusal is told.
  std::wstring filters;
  // The chooser wants pairs of name and pattern, each closed by a null, and one more null after
  // the last pair. The nulls are appended by count because a literal would end at its first one.
  for (const ExportType& type : kExportTypes) {
    filters.append(Utf8ToWide(type.name)).append(1, L'\0');
    filters.append(Utf8ToWide(type.pattern)).append(1, L'\0');
  }
  filters.append(1, L'\0');
  std::wstring title = Utf8ToWide(prompt);
  // Starts with a null, so the chooser proposes no name, and is long enough for the longest path
  // Windows accepts.
  std::vector<wchar_t> path(32768, L'\0');
  OPENFILENAMEW choice = {};
  choice.lStructSize = sizeof choice;
  choice.hwndOwner = window_;
  choice.lpstrFilter = filters.c_str();
  choice.nFilterIndex = 1;
  choice.lpstrFile = path.data();
  choice.nMaxFile = static_cast<DWORD>(path.size());
  choice.lpstrTitle = title.c_str();
  choice.lpstrDefExt = L"tsv";
  // OFN_NOCHANGEDIR keeps browsing from moving the program's current directory, on which relative
  // paths depend.
  choice.Flags =
      OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  // Cancelling and a failure of the chooser both end here, as no choice.
  if (!GetSaveFileNameW(&choice)) return std::nullopt;
  // The list's writer takes the path as the command line does: in UTF-8 on Windows, so
  // that a name the code page cannot hold is written too.
  return SaveChoice{WideToUtf8(path.data()), static_cast<int>(choice.nFilterIndex) - 1};
}

void Win32ListWindow::ShowError(const std::string& title, const std::string& text) {
  // With this window as the owner, the list takes no input until the box is answered.
  MessageBoxW(window_, Utf8ToWide(text).c_str(), Utf8ToWide(title).c_str(), MB_OK | MB_ICONSTOP);
}

void Win32ListWindow::CopyPaths() {
  std::vector<std::size_t> rows;
  int at = -1;
  // The search begins after the given index, so -1 starts at the first row. Each hit is the next
  // start, which yields the rows from top to bottom until -1 says there are no more.
  while ((at = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(at),
                                             LVNI_SELECTED))) != -1) {
    rows.push_back(static_cast<std::size_t>(at));
  }
  // With nothing selected, the clipboard keeps what it had.
  if (rows.empty()) return;
  std::wstring text = Utf8ToWide(behaviour_->PathsToCopy(std::move(rows), "\r\n"));
  if (!OpenClipboard(window_)) return;
  // Emptying also makes this window the clipboard's owner, which SetClipboardData relies on.
  if (EmptyClipboard()) {
    // The closing null is counted too: "ab" takes 3 * 2 = 6 bytes. The clipboard requires movable
    // memory.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory != nullptr) {
      std::memcpy(GlobalLock(memory), text.c_str(), bytes);
      GlobalUnlock(memory);
      // On success the memory belongs to the system and must not be freed here; on failure it is
      // still ours.
      if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    }
  }
  // Reached on every path after the clipboard was opened, as no other program can use it until
  // then.
  CloseClipboard();
}

}  // namespace lumwick
