#pragma once

// The list window's behaviour, without any toolkit: what it shows (its caption, the row
// count, the columns' widths), its filter, search and order, the run a preview offers, and
// the export. A toolkit's list window calls the handlers below and draws what it is told;
// it drives a ListWindowView.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/list_window_view.h"
#include "app/listing_texts.h"
#include "app/run_listing.h"
#include "listing/chart_list.h"

namespace lumwick {

// What a list window shows.
enum class ListKind : uint8_t { kPreview, kRun, kRestore };
inline constexpr int kListKindCount = 3;

// The kinds of list the export offers, in the chooser's order.
struct ExportType {
  std::string_view name;     // for people, with its pattern in brackets
  std::string_view pattern;  // the file names it shows
  ListFormat format;
};
inline constexpr ExportType kExportTypes[] = {
    {listing_texts::kTsvFiles, "*.tsv", ListFormat::kTsv},
    {listing_texts::kJsonFiles, "*.jsonl", ListFormat::kJson},
};

// The export's format: the one the file's extension names (".tsv", ".jsonl" or ".json",
// ASCII letters in either case), else that of the kind chosen in the chooser.
ListFormat ExportFormatOf(std::string_view path, int type);

// A text's width on the screen, in the toolkit's units.
using MeasureText = std::function<int(std::string_view utf8)>;
// The width a chart column is drawn at, from the widths of the designed texts it shows (set
// once: measuring 100,000 rows would stall the window).
int ColumnWidth(ListColumn column, const MeasureText& width);
// The least width of the one column of the clear record's unmatched lines.
int UnmatchedColumnWidth(const MeasureText& width);
// The per-level table's column of the counts' names.
int LevelNamesWidth(const MeasureText& width);
// The per-level table's columns of the levels and the total, in their order: each as wide
// as the widest of its heading and its counts, and what `available` leaves beyond them
// shared among them. Together never narrower than their numbers, however many charts.
std::vector<int> LevelColumnWidths(const ListingView& rows, const MeasureText& width,
                                   int available);

class ListWindow {
 public:
  using Shown = std::function<void(std::shared_ptr<const RunListing>)>;
  // Makes a run over `host`, and calls back with its list (null when it made none).
  using RunFn = std::function<void(ListHostView& host, Shown shown)>;

  // `title`: the application title; `run`: the run the preview foresaw, or empty for a list
  // that offers none.
  ListWindow(std::string title, std::shared_ptr<const RunListing> listing, ListKind kind,
             RunFn run);

  // The window that shows it: set once the window is made, before any handler is called.
  void set_view(ListWindowView* view) { view_ = view; }

  const ListingView& rows() const { return *rows_; }
  ListKind kind() const { return kind_; }
  const std::string& title() const { return title_; }
  // The window's caption: what it shows, then the application title.
  std::string Caption() const;
  bool CutShort() const { return rows_->listing().cut_short(); }
  bool OffersRun() const { return kind_ == ListKind::kPreview && run_ != nullptr; }
  // The rows shown and all rows: "<shown> / <all> 行".
  std::string RowCountText() const;
  // The column the rows are ordered by (-1 for the walk's order), and which way.
  int sort_column() const { return sort_column_; }
  bool descending() const { return descending_; }

  // Each is false, and changes nothing, where the rows would stay as they are.
  bool SetFilter(ListFilter filter);
  bool SetSearch(std::string_view utf8);
  void SortBy(int column, bool descending);
  // A click on a column's header: that column, then the same column the other way round,
  // then the walk's order again.
  void ColumnClicked(int column);
  // The keys that sort while the rows have the focus: Ctrl with a column's number (1 for the
  // first, 0 for the tenth) is a click on its header, so its third press goes back to the
  // walk's order. False, and nothing changes, where `digit` names no column.
  bool SortKey(int digit);

  // The copy button and Ctrl+C: the whole paths (or lines) of the rows selected, in the order
  // they show, one a line, each ended by `line_end`; empty for none.
  std::string PathsToCopy(std::vector<std::size_t> rows, std::string_view line_end) const;
  // The run button: the run the preview foresaw; its list is then shown here.
  void Run();
  // The export button: a file chosen, and the rows shown written to it as the command line
  // writes its list.
  void Export();
  // Shows another listing (the run's after its preview): the filter, the search and the
  // order carry over.
  void Show(std::shared_ptr<const RunListing> listing, ListKind kind);

 private:
  std::string title_;
  ListKind kind_;
  RunFn run_;
  ListWindowView* view_ = nullptr;
  std::unique_ptr<ListingView> rows_;
  int sort_column_ = -1;
  bool descending_ = false;
};

}  // namespace lumwick
