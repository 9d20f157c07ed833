// The Win32 list window, in the test's own process under Wine (scripts/test-windows.sh runs
// it in code pages 1252 and 932, under an X server of its own): the rows of a listing the
// test makes, read back from the list view as it draws them, with its filter box, search box
// and column headers worked by the messages the controls send their window.

// clang-format off
#include <windows.h>
#include <commctrl.h>  // needs windows.h first
// clang-format on

#include "gui/win32/win32_list_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/list_window.h"
#include "gui/win32/win32_job_runner.h"
#include "platform/win32/wide_text.h"
#include "support/system_platform.h"
#include "support/titled_charts.h"

namespace lumwick {
namespace {

using win32::Utf8ToWide;
using win32::WideToUtf8;

// The child window of a class, the first whose style has `style` (0: the first).
HWND ChildOf(HWND window, const wchar_t* window_class, LONG_PTR style = 0) {
  HWND child = nullptr;
  while ((child = FindWindowExW(window, child, window_class, nullptr)) != nullptr) {
    if ((GetWindowLongPtrW(child, GWL_STYLE) & style) == style) return child;
  }
  return nullptr;
}

// What the controls tell their window, as a user's doing makes them tell it.
void Command(HWND window, HWND control, WORD code) {
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
               reinterpret_cast<LPARAM>(control));
}

class Win32ListWindowTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    instance_ = GetModuleHandleW(nullptr);
    runner_ = std::make_unique<Win32JobRunner>(instance_);
    const Platform& platform = testing::SystemPlatformIn(GetParam());
    auto list = std::make_unique<ListWindow>("Lumwick",
                                             testing::ListingOf(platform, testing::TitledCharts()),
                                             ListKind::kPreview, nullptr);
    Win32ListWindow* opened = Win32ListWindow::Open(instance_, nullptr, *runner_, std::move(list));
    ASSERT_NE(opened, nullptr);
    window_ = opened->window();
    rows_ = ChildOf(window_, WC_LISTVIEWW, LVS_OWNERDATA);
    ASSERT_NE(rows_, nullptr);
    // Every chart.
    HWND filter = ChildOf(window_, WC_COMBOBOXW);
    ASSERT_NE(filter, nullptr);
    SendMessageW(filter, CB_SETCURSEL, static_cast<WPARAM>(ListFilter::kAll), 0);
    Command(window_, filter, CBN_SELCHANGE);
  }
  void TearDown() override {
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    runner_.reset();
  }

  std::string Header(int column) const {
    wchar_t text[256] = {};
    LVCOLUMNW info = {};
    info.mask = LVCF_TEXT;
    info.pszText = text;
    info.cchTextMax = 256;
    SendMessageW(rows_, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&info));
    return WideToUtf8(text);
  }
  int ColumnCount() const {
    HWND header = reinterpret_cast<HWND>(SendMessageW(rows_, LVM_GETHEADER, 0, 0));
    return static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  }
  int Width(ListColumn column) const {
    return static_cast<int>(SendMessageW(rows_, LVM_GETCOLUMNWIDTH, static_cast<int>(column), 0));
  }
  // A column's cells as the list view asks for them.
  std::vector<std::string> Column(ListColumn column) const {
    std::vector<std::string> cells;
    const auto count = static_cast<int>(SendMessageW(rows_, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      wchar_t text[512] = {};
      LVITEMW item = {};
      item.iSubItem = static_cast<int>(column);
      item.pszText = text;
      item.cchTextMax = 512;
      SendMessageW(rows_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
      cells.push_back(WideToUtf8(text));
    }
    return cells;
  }
  // The charts' file names, row by row.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const std::string& path : Column(ListColumn::kPath)) {
      names.push_back(path.substr(path.rfind('/') + 1));
    }
    return names;
  }
  void Search(const std::string& utf8) {
    HWND edit = ChildOf(window_, L"EDIT");
    SetWindowTextW(edit, Utf8ToWide(utf8).c_str());
    Command(window_, edit, EN_CHANGE);
  }
  void ClickHeader(ListColumn column) {
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = rows_;
    click.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(rows_));
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = static_cast<int>(column);
    SendMessageW(window_, WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
  }

  HINSTANCE instance_ = nullptr;
  std::unique_ptr<Win32JobRunner> runner_;
  HWND window_ = nullptr;
  HWND rows_ = nullptr;
};
INSTANTIATE_TEST_SUITE_P(CodePages, Win32ListWindowTest, ::testing::Values(65001, 932));

TEST_P(Win32ListWindowTest, ShowsTitleArtistAndGenreBesideThePath) {
  ASSERT_EQ(ColumnCount(), kListColumnCount);
  EXPECT_EQ(Header(0), "パス");
  EXPECT_EQ(Header(1), "曲名");
  EXPECT_EQ(Header(2), "☆");
  EXPECT_EQ(Header(static_cast<int>(ListColumn::kArtist)), "アーティスト");
  EXPECT_EQ(Header(static_cast<int>(ListColumn::kGenre)), "ジャンル");
  EXPECT_EQ(Column(ListColumn::kTitle)[0], "星の夜 [ANOTHER B]");
  EXPECT_EQ(Column(ListColumn::kArtist)[4], "別の人");
  EXPECT_EQ(Column(ListColumn::kGenre)[1], "Drum'n'Bass");
  EXPECT_EQ(Column(ListColumn::kPath)[1], "Pack/青い雨/7key.bms");
  // The path, the title and what the run does in sight as the window opens; the title wider
  // than the genre.
  RECT client = {};
  GetClientRect(rows_, &client);
  int in_sight = 0;
  for (int column = 0; column <= static_cast<int>(ListColumn::kRule); ++column) {
    in_sight += Width(static_cast<ListColumn>(column));
  }
  EXPECT_LT(in_sight, client.right);
  EXPECT_GT(Width(ListColumn::kTitle), Width(ListColumn::kGenre));
  wchar_t banner[128] = {};
  SendMessageW(ChildOf(window_, L"EDIT"), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(banner), 128);
  EXPECT_EQ(WideToUtf8(banner), "曲名・アーティスト・パスの一部");
}

TEST_P(Win32ListWindowTest, SearchFindsByTitleOrArtistAndTheTitleHeaderSortsBySongAndLevel) {
  using Files = std::vector<std::string>;
  ClickHeader(ListColumn::kTitle);
  EXPECT_EQ(Names(), (Files{"e.bms", "n.bms", "s.bms", "light.bms", "7key.bms", "x.bms",
                            "normal.bms", "hyper.bms", "another_b.bms", "another.bms"}));
  Search("SATO");
  EXPECT_EQ(Names(), (Files{"normal.bms", "hyper.bms", "another_b.bms", "another.bms"}));
  Search("星の夜 [H");
  EXPECT_EQ(Names(), Files{"hyper.bms"});
  Search("rain");
  ClickHeader(ListColumn::kTitle);  // the other way round
  EXPECT_EQ(Names(), (Files{"7key.bms", "light.bms"}));
}

}  // namespace
}  // namespace lumwick
