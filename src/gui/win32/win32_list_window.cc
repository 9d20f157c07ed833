#include "gui/win32/win32_list_window.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>  // needs windows.h first
#include <commdlg.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <vector>

#include "app/listing_texts.h"
#include "gui/win32/win32_font.h"
#include "platform/win32/wide_text.h"

namespace lumwick {

namespace {

using win32::Utf8ToWide;
using win32::WideToUtf8;

constexpr wchar_t kListClass[] = L"LumwickListWindow";
enum ControlId { kFilterBox = 200, kSearchEdit, kList, kExportButton, kCopyButton, kRunButton };

constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kLineHeight = 14;
constexpr int kRowHeight = 22;     // the filter's row: the combo box's height at the font
constexpr int kButtonHeight = 25;  // as the main window's buttons
constexpr int kCountRows = 4;      // seen, cleared, disabled before, disabled after

std::wstring TextOf(HWND control) {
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

// The export's format: the extension the player typed, where it names one, else the
// chosen file type.
ListFormat FormatOf(const std::wstring& path, DWORD filter_index) {
  std::size_t dot = path.find_last_of(L".\\/");
  if (dot != std::wstring::npos && path[dot] == L'.') {
    std::wstring extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (extension == L".tsv") return ListFormat::kTsv;
    if (extension == L".jsonl" || extension == L".json") return ListFormat::kJson;
  }
  return filter_index == 2 ? ListFormat::kJson : ListFormat::kTsv;
}

}  // namespace

Win32ListWindow* Win32ListWindow::Open(HINSTANCE instance, HWND owner, std::string title,
                                       std::shared_ptr<const RunListing> listing, ListKind kind,
                                       RunFn run) {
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
  auto* self = new Win32ListWindow(instance, std::move(title), std::move(run));
  // Owned by the main window: above it, and gone with it.
  RECT frame = {0, 0, 960, 600};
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
  self->CreateControls();
  self->Show(std::move(listing), kind);
  ShowWindow(self->window_, SW_SHOWNORMAL);
  SetFocus(self->list_);
  return self;
}

Win32ListWindow::Win32ListWindow(HINSTANCE instance, std::string title, RunFn run)
    : instance_(instance), title_(std::move(title)), run_(std::move(run)) {
  font_ = CreateDesignedFont();
}

Win32ListWindow::~Win32ListWindow() {
  if (font_ != nullptr) DeleteObject(font_);
}

int Win32ListWindow::Width(std::string_view utf8) const { return TextWidth(window_, font_, utf8); }

HWND Win32ListWindow::AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style,
                                 DWORD ex_style, int id) {
  HWND control = CreateWindowExW(
      ex_style, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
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
  for (int level = 0; level < ListingView::kLevelRows; ++level) {
    std::wstring title =
        level < kLevelCount ? std::to_wstring(level) : Utf8ToWide(listing_texts::kTotalRow);
    InsertColumn(level_table_, level + 1, title, 10, LVCFMT_RIGHT);
  }
  for (int count = 0; count < kCountRows; ++count) {
    std::wstring name = Utf8ToWide(listing_texts::kLevelColumns[count + 1]);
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
  for (int filter = 0; filter < kListFilterCount; ++filter) {
    std::wstring name = Utf8ToWide(listing_texts::FilterName(static_cast<ListFilter>(filter)));
    SendMessageW(filter_box_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  SendMessageW(filter_box_, CB_SETCURSEL, static_cast<WPARAM>(ListFilter::kChanged), 0);
  search_label_ = AddControl(L"STATIC", Utf8ToWide(listing_texts::kSearchLabel),
                             SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0, -1);
  search_edit_ =
      AddControl(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, kSearchEdit);
  std::wstring placeholder = Utf8ToWide(listing_texts::kSearchPlaceholder);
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

void Win32ListWindow::Show(std::shared_ptr<const RunListing> listing, ListKind kind) {
  const char* titles[] = {listing_texts::kPreviewTitle, listing_texts::kRunTitle,
                          listing_texts::kRestoreTitle};
  std::string caption = std::string(titles[static_cast<int>(kind)]) + " - " + title_;
  SetWindowTextW(window_, Utf8ToWide(caption).c_str());
  ShowWindow(cut_short_, listing->cut_short() ? SW_SHOWNA : SW_HIDE);
  ShowWindow(run_button_, kind == ListKind::kPreview && run_ ? SW_SHOWNA : SW_HIDE);

  // The filter, the search and the order carry over to the new rows.
  view_.emplace(std::move(listing));
  view_->SetFilter(static_cast<ListFilter>(SendMessageW(filter_box_, CB_GETCURSEL, 0, 0)));
  view_->SetSearch(WideToUtf8(TextOf(search_edit_)));
  view_->SortBy(sort_column_, descending_);
  ShowNotice();
  Layout();
  SetUpColumns();
  FillLevelTable();
  RowsChanged();
  // The controls may have moved (the cut-short line): nothing of their old places stays.
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Win32ListWindow::SetUpColumns() {
  const int count = view_->ColumnCount();
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  for (; columns_shown_ > 0; --columns_shown_) {
    SendMessageW(list_, LVM_DELETECOLUMN, static_cast<WPARAM>(columns_shown_ - 1), 0);
  }
  if (view_->filter() == ListFilter::kUnmatched) {
    RECT client = {};
    GetClientRect(list_, &client);
    const int width = std::max(Width(listing_texts::kUnmatchedColumn) + 24,
                               static_cast<int>(client.right) - GetSystemMetrics(SM_CXVSCROLL));
    InsertColumn(list_, 0, Utf8ToWide(view_->ColumnTitle(0)), width, LVCFMT_LEFT);
  } else {
    // Widths for the designed texts, set once: measuring 100,000 rows would stall the window.
    const int widths[kListColumnCount] = {
        Width("M") * 30,
        Width("000000") + 12,
        Width(listing_texts::kColumns[2]) + 24,
        Width(listing_texts::kColumns[3]) + 24,
        Width(listing_texts::kColumns[4]) + 24,
        Width(listing_texts::kRules[4]) + 16,
        Width(listing_texts::kColumns[6]) + 24,
    };
    for (int column = 0; column < count; ++column) {
      const int format =
          column == static_cast<int>(ListColumn::kLevel) ? LVCFMT_RIGHT : LVCFMT_LEFT;
      InsertColumn(list_, column, Utf8ToWide(view_->ColumnTitle(column)), widths[column], format);
    }
  }
  columns_shown_ = count;
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  if (sort_column_ >= count) sort_column_ = -1;
  ShowSortMark();
}

void Win32ListWindow::ShowSortMark() {
  HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
  for (int column = 0; column < columns_shown_; ++column) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&item));
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (column == sort_column_) item.fmt |= descending_ ? HDF_SORTDOWN : HDF_SORTUP;
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&item));
  }
}

void Win32ListWindow::FillLevelTable() {
  for (int level = 0; level < ListingView::kLevelRows; ++level) {
    for (int count = 1; count < ListingView::kLevelColumns; ++count) {
      SetCell(level_table_, count - 1, level + 1, view_->LevelCell(level, count));
    }
  }
}

void Win32ListWindow::RowsChanged() {
  // Row numbers change meaning: nothing stays selected.
  LVITEMW none = {};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  SendMessageW(list_, LVM_SETITEMCOUNT, view_->RowCount(), 0);
  InvalidateRect(list_, nullptr, FALSE);
  const std::size_t all = view_->filter() == ListFilter::kUnmatched
                              ? view_->listing().unmatched_count()
                              : view_->listing().size();
  std::string text = std::to_string(view_->RowCount()) + listing_texts::kRowsSeparator +
                     std::to_string(all) + listing_texts::kRowsAfter;
  SetWindowTextW(row_count_, Utf8ToWide(text).c_str());
}

bool Win32ListWindow::ShowNotice() {
  const std::string_view notice = view_->Notice();
  const bool was_shown = (GetWindowLongPtrW(notice_, GWL_STYLE) & WS_VISIBLE) != 0;
  SetWindowTextW(notice_, Utf8ToWide(notice).c_str());
  ShowWindow(notice_, notice.empty() ? SW_HIDE : SW_SHOWNA);
  return was_shown != !notice.empty();
}

void Win32ListWindow::Layout() {
  if (window_ == nullptr || list_ == nullptr) return;
  RECT client = {};
  GetClientRect(window_, &client);
  const int width = client.right - 2 * kMargin;
  int y = kMargin;
  HDWP moves = BeginDeferWindowPos(16);
  auto place = [&](HWND control, int left, int top, int w, int h) {
    moves = DeferWindowPos(moves, control, nullptr, left, top, std::max(w, 0), std::max(h, 0),
                           SWP_NOZORDER | SWP_NOACTIVATE);
  };
  if ((GetWindowLongPtrW(cut_short_, GWL_STYLE) & WS_VISIBLE) != 0) {
    place(cut_short_, kMargin, y, width, kLineHeight);
    y += kLineHeight + kGap;
  }

  // The level table: its row names, then the levels and the total sharing the rest.
  const int names = [&] {
    int widest = 0;
    for (int count = 1; count < ListingView::kLevelColumns; ++count) {
      widest = std::max(widest, Width(listing_texts::kLevelColumns[count]));
    }
    return widest + 16;
  }();
  // The total holds up to seven digits; the levels share what is left.
  const int inner = width - 2 * GetSystemMetrics(SM_CXEDGE);
  const int total_width = Width("0000000") + 12;
  const int level_width = std::max((inner - names - total_width) / kLevelCount, Width("0000") + 12);
  SendMessageW(level_table_, LVM_SETCOLUMNWIDTH, 0, names);
  for (int level = 0; level < ListingView::kLevelRows; ++level) {
    SendMessageW(level_table_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(level + 1),
                 level < kLevelCount ? level_width : total_width);
  }
  // Tall enough for the header and the four rows, with no scroll bar.
  HWND header = reinterpret_cast<HWND>(SendMessageW(level_table_, LVM_GETHEADER, 0, 0));
  RECT header_rect = {};
  GetWindowRect(header, &header_rect);
  RECT row = {};
  row.left = LVIR_BOUNDS;
  SendMessageW(level_table_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  const int table_height = static_cast<int>(header_rect.bottom - header_rect.top) +
                           kCountRows * static_cast<int>(row.bottom - row.top) +
                           2 * GetSystemMetrics(SM_CYEDGE) + 2;
  place(level_table_, kMargin, y, width, table_height);
  y += table_height + kGap;

  // The filter's row.
  int x = kMargin;
  const int filter_label = Width(listing_texts::kFilterLabel) + 4;
  place(filter_label_, x, y, filter_label, kRowHeight);
  x += filter_label;
  int filter_width = 0;
  for (std::string_view name : listing_texts::kFilters) {
    filter_width = std::max(filter_width, Width(name));
  }
  filter_width += GetSystemMetrics(SM_CXVSCROLL) + 16;
  place(filter_box_, x, y, filter_width, 240);  // the height of the dropped list
  x += filter_width + 12;
  const int search_label = Width(listing_texts::kSearchLabel) + 4;
  place(search_label_, x, y, search_label, kRowHeight);
  x += search_label;
  const int count_width = Width("000000 / 000000") + Width(listing_texts::kRowsAfter) + 8;
  place(search_edit_, x, y, kMargin + width - count_width - kGap - x, kRowHeight);
  place(row_count_, kMargin + width - count_width, y, count_width, kRowHeight);
  y += kRowHeight + kGap;
  if ((GetWindowLongPtrW(notice_, GWL_STYLE) & WS_VISIBLE) != 0) {
    place(notice_, kMargin, y, width, 2 * kLineHeight);
    y += 2 * kLineHeight + kGap;
  }

  // The buttons at the bottom, the rows between.
  const int buttons_top = client.bottom - kMargin - kButtonHeight;
  place(list_, kMargin, y, width, buttons_top - kGap - y);
  auto button_width = [&](const char* text) { return std::max(75, Width(text) + 24); };
  x = kMargin;
  place(export_button_, x, buttons_top, button_width(listing_texts::kExportButton), kButtonHeight);
  x += button_width(listing_texts::kExportButton) + kGap;
  place(copy_button_, x, buttons_top, button_width(listing_texts::kCopyButton), kButtonHeight);
  x = kMargin + width - button_width(listing_texts::kCloseButton);
  place(close_button_, x, buttons_top, button_width(listing_texts::kCloseButton), kButtonHeight);
  x -= kGap + button_width(listing_texts::kRunButton);
  place(run_button_, x, buttons_top, button_width(listing_texts::kRunButton), kButtonHeight);
  EndDeferWindowPos(moves);
}

LRESULT CALLBACK Win32ListWindow::Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    auto* self = static_cast<Win32ListWindow*>(create->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32ListWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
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
      limits->ptMinTrackSize.x = 640;
      limits->ptMinTrackSize.y = 400;
      return 0;
    }
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(l));
    case WM_COMMAND:
      if (!view_) break;
      switch (LOWORD(w)) {
        case kFilterBox:
          // A choice in the dropped list shows at once; one that the list's closing takes
          // back is taken back here too.
          if (HIWORD(w) == CBN_SELCHANGE || HIWORD(w) == CBN_CLOSEUP) {
            const LRESULT chosen = SendMessageW(filter_box_, CB_GETCURSEL, 0, 0);
            const auto filter = static_cast<ListFilter>(chosen);
            if (chosen == CB_ERR || filter == view_->filter()) return 0;
            const int columns = view_->ColumnCount();
            view_->SetFilter(filter);
            if (ShowNotice()) {
              Layout();
              RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            }
            if (view_->ColumnCount() != columns) SetUpColumns();
            RowsChanged();
          }
          return 0;
        case kSearchEdit:
          // Narrows as one types.
          if (HIWORD(w) == EN_CHANGE) {
            view_->SetSearch(WideToUtf8(TextOf(search_edit_)));
            RowsChanged();
          }
          return 0;
        case kExportButton:
          if (HIWORD(w) == BN_CLICKED) Export();
          return 0;
        case kCopyButton:
          if (HIWORD(w) == BN_CLICKED) CopyPaths();
          return 0;
        case kRunButton:
          if (HIWORD(w) == BN_CLICKED && run_) {
            run_(window_, [this](std::shared_ptr<const RunListing> listing) {
              if (listing) Show(std::move(listing), ListKind::kRun);
            });
          }
          return 0;
        case IDCANCEL:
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

LRESULT Win32ListWindow::OnNotify(NMHDR* header) {
  if (header->hwndFrom != list_ || !view_) return 0;
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
      LVITEMW& item = info->item;
      if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) break;
      item.pszText[0] = L'\0';
      if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= view_->RowCount()) break;
      if (item.iSubItem >= view_->ColumnCount()) break;
      std::wstring text =
          Utf8ToWide(view_->Cell(static_cast<std::size_t>(item.iItem), item.iSubItem));
      lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
      break;
    }
    case LVN_COLUMNCLICK: {
      // The same column again turns the order round.
      const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
      descending_ = column == sort_column_ ? !descending_ : false;
      sort_column_ = column;
      view_->SortBy(sort_column_, descending_);
      ShowSortMark();
      RowsChanged();
      break;
    }
    case LVN_KEYDOWN: {
      const WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
      if (GetKeyState(VK_CONTROL) < 0 && key == 'C') CopyPaths();
      if (GetKeyState(VK_CONTROL) < 0 && key == 'A') SelectAll();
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
  all.stateMask = LVIS_SELECTED;
  SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
}

void Win32ListWindow::Export() {
  std::wstring filters = Utf8ToWide(listing_texts::kTsvFiles);
  filters.append(1, L'\0').append(L"*.tsv").append(1, L'\0');
  filters.append(Utf8ToWide(listing_texts::kJsonFiles));
  filters.append(1, L'\0').append(L"*.jsonl").append(1, L'\0').append(1, L'\0');
  std::wstring prompt = Utf8ToWide(listing_texts::kExportPrompt);
  std::vector<wchar_t> path(32768, L'\0');
  OPENFILENAMEW choice = {};
  choice.lStructSize = sizeof choice;
  choice.hwndOwner = window_;
  choice.lpstrFilter = filters.c_str();
  choice.nFilterIndex = 1;
  choice.lpstrFile = path.data();
  choice.nMaxFile = static_cast<DWORD>(path.size());
  choice.lpstrTitle = prompt.c_str();
  choice.lpstrDefExt = L"tsv";
  choice.Flags =
      OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetSaveFileNameW(&choice)) return;
  std::wstring chosen(path.data());
  // The list's writer takes the path as the command line does: in UTF-8 on Windows, so
  // that a name the code page cannot hold is written too.
  std::string error =
      view_->ExportToFile(FormatOf(chosen, choice.nFilterIndex), WideToUtf8(chosen));
  if (!error.empty()) {
    std::wstring text = Utf8ToWide(std::string(listing_texts::kCannotExport) + error);
    MessageBoxW(window_, text.c_str(), Utf8ToWide(title_).c_str(), MB_OK | MB_ICONSTOP);
  }
}

void Win32ListWindow::CopyPaths() {
  std::vector<std::size_t> rows;
  int at = -1;
  while ((at = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(at),
                                             LVNI_SELECTED))) != -1) {
    rows.push_back(static_cast<std::size_t>(at));
  }
  if (rows.empty()) return;
  std::wstring text = Utf8ToWide(view_->PathsOf(rows, "\r\n"));
  if (!OpenClipboard(window_)) return;
  if (EmptyClipboard()) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory != nullptr) {
      std::memcpy(GlobalLock(memory), text.c_str(), bytes);
      GlobalUnlock(memory);
      if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    }
  }
  CloseClipboard();
}

}  // namespace lumwick
