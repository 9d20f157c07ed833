/*
 * Drives one list window without a toolkit: filter, search, sort, run and export requests become
 * calls on a ListingView, and columns are measured through a width function the caller hands in.
 * The sort column and direction are kept here as well as passed on, because Show builds a fresh
 * ListingView for each new listing and carries filter, search and sort over to it. Run and Export
 * go through view_ and do nothing while it is null.
 */
#include "app/list_window.h"

#include <algorithm>
#include <utility>

#include "platform/ascii_case.h"

namespace lumwick {

namespace {

// The extension of the path's last name, ASCII letters lowercased, or empty.
std::string ExtensionOf(std::string_view path) {
  // Whichever of the dot and the two separators comes last decides: "a.b/list" stops at the slash
  // and has no extension, while "x/list.TSV" gives ".tsv".
  const std::size_t dot = path.find_last_of(".\\/");
  if (dot == std::string_view::npos || path[dot] != '.') return {};
  std::string extension(path.substr(dot));
  for (char& c : extension) c = AsciiLower(c);
  return extension;
}

constexpr std::string_view kKindTitles[] = {
    listing_texts::kPreviewTitle,  // kPreview
    listing_texts::kRunTitle,      // kRun
    listing_texts::kRestoreTitle,  // kRestore
};
// Caption indexes the titles by the kind's value, so a table of another length must not build.
static_assert(std::size(kKindTitles) == kListKindCount);

}  // namespace

// A known extension outranks the type picked in the chooser: "out.JSON" is written as JSON
// whatever the type. Otherwise the type indexes kExportTypes, and an index outside that table
// falls back to TSV.
ListFormat ExportFormatOf(std::string_view path, int type) {
  const std::string extension = ExtensionOf(path);
  if (extension == ".tsv") return ListFormat::kTsv;
  if (extension == ".jsonl" || extension == ".json") return ListFormat::kJson;
  return type >= 0 && type < static_cast<int>(std::size(kExportTypes)) ? kExportTypes[type].format
                                                                       : ListFormat::kTsv;
}

int ColumnWidth(ListColumn column, const MeasureText& width) {
  const auto title = [&] { return width(listing_texts::ColumnName(column)) + 24; };
  switch (column) {
    case ListColumn::kPath:
      return width("M") * 30;
    case ListColumn::kLevel:
      return width("000000") + 12;
    case ListColumn::kCleared:
    case ListColumn::kBefore:
    case ListColumn::kAfter:
      return title();
    // Titles run long (a subtitle after the title), artists less, genres least.
    case ListColumn::kTitle:
      return std::max(title(), width("M") * 20);
    case ListColumn::kArtist:
      return std::max(title(), width("M") * 12);
    case ListColumn::kGenre:
      return std::max(title(), width("M") * 8);
    case ListColumn::kRule: {
      // Every text a chart can get: each rule, with each state before and after.
      int widest = 0;
      for (int rule = 0; rule < listing_texts::kListedRuleCount; ++rule) {
        // Bit 0 is the state before and bit 1 the state after, so 0 to 3 cover the four pairs; 2
        // stands for false before, true after.
        for (int states = 0; states < 4; ++states) {
          const auto listed = static_cast<ListedRule>(rule);
          const ChartAction action = ChartActionOf(listed, states & 1, states & 2);
          for (bool lf_only : {false, true}) {
            widest = std::max(widest, width(listing_texts::RuleText(action, listed, lf_only)));
          }
        }
      }
      return widest + 16;
    }
    case ListColumn::kRefused: {
      int widest = title();
      for (const listing_texts::RefusalWords& refusal : listing_texts::kRefusals) {
        widest = std::max(widest, width(refusal.words) + 16);
      }
      return widest;
    }
  }
  return 0;
}

int UnmatchedColumnWidth(const MeasureText& width) {
  return width(listing_texts::kUnmatchedColumn) + 24;
}

int LevelNamesWidth(const MeasureText& width) {
  int names = 0;
  for (int field = 1; field < ListingView::kLevelTableFields; ++field) {
    names = std::max(names, width(listing_texts::kLevelTableFields[field]));
  }
  return names + 16;
}

std::vector<int> LevelColumnWidths(const ListingView& rows, const MeasureText& width,
                                   int available) {
  std::vector<int> widths;
  int needed = 0;
  for (int level = 0; level < ListingView::kLevelTableLevels; ++level) {
    // Room for three digits at least, so that the table keeps its look as counts grow and
    // a small library's table is whole in the window as it opens.
    int widest = width("000");
    for (int field = 0; field < ListingView::kLevelTableFields; ++field) {
      widest = std::max(widest, width(rows.LevelCell(level, field)));
    }
    widths.push_back(widest + 12);
    needed += widest + 12;
  }
  const int columns = static_cast<int>(widths.size());
  // Columns that already need more than the available width keep what they need; the spare is then
  // 0, not negative.
  const int spare = std::max(0, available - needed);
  for (int column = 0; column < columns; ++column) {
    // The remainder goes one unit each to the leftmost columns, so the whole spare is used up: 10
    // over 4 columns adds 3, 3, 2 and 2.
    widths[column] += spare / columns + (column < spare % columns ? 1 : 0);
  }
  return widths;
}

ListWindow::ListWindow(std::string title, std::shared_ptr<const RunListing> listing, ListKind kind,
                       RunFn run)
    : title_(std::move(title)),
      kind_(kind),
      run_(std::move(run)),
      rows_(std::make_unique<ListingView>(std::move(listing))) {}

std::string ListWindow::Caption() const {
  return std::string(kKindTitles[static_cast<int>(kind_)]) + " - " + title_;
}

std::string ListWindow::RowCountText() const {
  // The total follows the filter, so that unmatched rows are counted against unmatched entries and
  // not against the whole listing.
  const std::size_t all = rows_->filter() == ListFilter::kUnmatched
                              ? rows_->listing().unmatched_count()
                              : rows_->listing().size();
  return std::to_string(rows_->RowCount()) + listing_texts::kRowsSeparator + std::to_string(all) +
         listing_texts::kRowsAfter;
}

bool ListWindow::SetFilter(ListFilter filter) {
  if (filter == rows_->filter()) return false;
  rows_->SetFilter(filter);
  // The column count can change with the filter. A sort column past the new table's end is
  // forgotten here, so that Show does not hand it to the next ListingView.
  if (sort_column_ >= rows_->ColumnCount()) sort_column_ = -1;
  return true;
}

bool ListWindow::SetSearch(std::string_view utf8) {
  if (rows_->SearchIs(utf8)) return false;
  rows_->SetSearch(utf8);
  return true;
}

void ListWindow::SortBy(int column, bool descending) {
  // A column outside the current table, -1 included, means unsorted.
  sort_column_ = column >= 0 && column < rows_->ColumnCount() ? column : -1;
  descending_ = descending;
  rows_->SortBy(sort_column_, descending_);
}

// Clicks on the same column go from ascending to descending to unsorted; a click on another column
// starts again at ascending.
void ListWindow::ColumnClicked(int column) {
  if (column != sort_column_) {
    SortBy(column, false);
  } else if (!descending_) {
    SortBy(column, true);
  } else {
    SortBy(-1, false);
  }
}

bool ListWindow::SortKey(int digit) {
  if (digit < 0 || digit > 9) return false;
  // The digits in the order they stand on the keyboard: 1 to 9, then 0 for the tenth.
  const int column = digit == 0 ? 9 : digit - 1;
  // With eight columns, digit 8 reaches the last one (index 7), while 9 and 0 return false and
  // leave the sort alone.
  if (column >= rows_->ColumnCount()) return false;
  ColumnClicked(column);
  return true;
}

std::string ListWindow::PathsToCopy(std::vector<std::size_t> rows,
                                    std::string_view line_end) const {
  // The rows may come in any order; sorting this function's own copy puts the paths in ascending
  // row order.
  std::sort(rows.begin(), rows.end());
  return rows_->PathsOf(rows, line_end);
}

void ListWindow::Run() {
  if (!OffersRun() || view_ == nullptr) return;
  // The callback holds this window's address, so it must not be called once the window is gone. A
  // null listing leaves the present rows and kind in place.
  run_(*view_, [this](std::shared_ptr<const RunListing> listing) {
    if (listing) Show(std::move(listing), ListKind::kRun);
  });
}

void ListWindow::Export() {
  if (view_ == nullptr) return;
  // A file no list may take the place of is refused while the chooser is open, where it can.
  auto refusal = [this](const std::string& path) {
    // An empty text means the path is accepted, so the prefix is added only to a real refusal;
    // otherwise every path would look refused.
    std::string refused = rows_->RefusalOf(path);
    return refused.empty() ? refused : listing_texts::kCannotExport + refused;
  };
  std::optional<ListWindowView::SaveChoice> choice =
      view_->ChooseSaveFile(listing_texts::kExportPrompt, refusal);
  if (!choice) return;
  std::string error = rows_->ExportToFile(ExportFormatOf(choice->path, choice->type), choice->path);
  if (!error.empty()) view_->ShowError(title_, listing_texts::kCannotExport + error);
}

void ListWindow::Show(std::shared_ptr<const RunListing> listing, ListKind kind) {
  auto rows = std::make_unique<ListingView>(std::move(listing));
  rows->SetFilter(rows_->filter());
  rows->SetSearch(rows_->search());
  // Sorting comes after the filter is set, since sort_column_ was checked against the columns of
  // that filter.
  rows->SortBy(sort_column_, descending_);
  // The old rows live until the window has let go of them.
  std::unique_ptr<ListingView> old = std::exchange(rows_, std::move(rows));
  kind_ = kind;
  if (view_ != nullptr) view_->ShowListing();
}

}  // namespace lumwick
