#pragma once

// What a run did, or would do, chart by chart, for the list window of every toolkit: the
// rows, the per-level table before and after, the clear record's lines that named no chart;
// the filters, the search and the sort that a view shows them through; and the run itself,
// made on a thread of its own with a count to show and a way to stop it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/listing_shape.h"
#include "listing/chart_list.h"
#include "listing/list_target.h"
#include "run/disable_run.h"
#include "run/levels.h"
#include "run/run_listener.h"
#include "run/run_record.h"

namespace lumwick {

class Platform;

// What a run does to a chart of the rule `rule` that it finds hidden or shown and leaves
// hidden or shown.
ChartAction ChartActionOf(ListedRule rule, bool was_disabled, bool disabled_after);

// The per-level counts: the report's three (seen, cleared, disabled after the run), and the
// charts of each level that were disabled before it.
struct LevelTable {
  LevelCounters seen{};
  LevelCounters cleared{};
  LevelCounters disabled_before{};
  LevelCounters disabled_after{};
};

// The charts of one run in walk order (up to 2^32 - 1 of them: the views number them in 32
// bits), kept small: one run of bytes per chart (its path for people, then what its header
// says of it, each text by its length) and a few small numbers; the rare chart whose name the
// code page cannot hold, or whose rename was refused, keeps the rest beside it.
//
// Plain values: the texts are converted and the rules decided as they are recorded, so that
// what a view reads to draw (every accessor below but platform, WriteChart and
// WriteUnmatched) never calls the platform, and a window's thread may draw one listing while
// a run goes on in another thread.
class RunListing {
 public:
  explicit RunListing(const Platform& platform);
  ~RunListing();
  RunListing(const RunListing&) = delete;
  RunListing& operator=(const RunListing&) = delete;

  // Copies what the list needs of the event: its texts live only for the call.
  void Add(const ChartEvent& event);
  // The clear record's unmatched lines (code page bytes).
  void SetUnmatched(std::vector<std::string> lines);
  // The run stopped before its end (cancelled, or ended by an error).
  void set_cut_short(bool cut_short) { cut_short_ = cut_short; }
  // What the clear record's first bytes said of its text.
  void set_clear_record_encoding(ClearRecordEncoding encoding) { encoding_ = encoding; }
  // The game directory of the run, which no export may write into.
  void set_game_directory(const GameDirectoryFacts& game);

  const Platform& platform() const { return platform_; }
  std::size_t size() const { return rows_.size(); }
  std::size_t unmatched_count() const { return unmatched_.size(); }
  bool cut_short() const { return cut_short_; }
  ClearRecordEncoding clear_record_encoding() const { return encoding_; }
  const GameDirectoryFacts& game_directory() const { return game_directory_; }
  const LevelTable& levels() const { return levels_; }
  // Every chart listed as disabled when the run came to it, whatever its level.
  std::size_t disabled_before() const { return disabled_before_; }

  // A chart, by its index in walk order.
  // Its path below the game directory, as people read it (UTF-8; where the code page
  // cannot hold a name, the name on disk).
  std::string_view Path(std::size_t chart) const;
  // Its whole path, as the system writes one, for a file manager or a shell to open: the
  // game directory as the run was given it, then the names, the system's separator between
  // them (UTF-8 where it converts, as Path).
  std::string FullPath(std::size_t chart) const;
  bool WasDisabled(std::size_t chart) const;
  bool DisabledAfter(std::size_t chart) const;
  bool Refused(std::size_t chart) const;
  // Whether the run renamed it (to show or hide it, or from hidden to hidden).
  bool Renamed(std::size_t chart) const;
  ListedRule Rule(std::size_t chart) const;
  // What the run did, or would do, to it.
  ChartAction Action(std::size_t chart) const;
  // Whether it has no level line because its lines end in LF alone.
  bool LinesEndInLfOnly(std::size_t chart) const;
  // The level as the list gives it: none where it was not read or has no level line.
  std::optional<int32_t> Level(std::size_t chart) const;
  // Whether it is in the clear record: none where its level does not count.
  std::optional<bool> Cleared(std::size_t chart) const;
  // Why its rename was refused (UTF-8), or empty.
  std::string_view RefusedReason(std::size_t chart) const;
  // What its header says of it (UTF-8), empty where it says nothing: its title with its
  // subtitle (one space between), its title alone, its artist and its genre.
  std::string_view Title(std::size_t chart) const;
  std::string_view TitleAlone(std::size_t chart) const;
  std::string_view Artist(std::size_t chart) const;
  std::string_view Genre(std::size_t chart) const;
  // Title() and Artist() at once, as the search reads them.
  std::pair<std::string_view, std::string_view> TitleAndArtist(std::size_t chart) const;
  // An unmatched line, as people read it (UTF-8 where it converts).
  std::string UnmatchedText(std::size_t line) const;

  // Writes a chart, or an unmatched line, to a list exactly as the run told it.
  void WriteChart(std::size_t chart, ChartList& list) const;
  void WriteUnmatched(std::size_t line, ChartList& list) const;

 private:
  // The path and what the header says lie one after the other in paths_: the path, then
  // its titles (see TitlesOf), which end where the next row's path begins.
  struct Row {
    uint64_t path_begin;  // in paths_
    uint32_t path_size;
    uint32_t extra;  // in extras_, or kNoExtra
    int32_t level;
    // What the run told of the chart, a bit each.
    bool level_read : 1;
    bool level_line : 1;
    bool in_clear_list : 1;
    bool was_disabled : 1;
    bool disabled_after : 1;
    bool renamed : 1;
    bool lf_only_lines : 1;
    uint8_t rule;         // DecisionRule
    uint8_t listed_rule;  // ListedRule, as the list tells it
    uint8_t action;       // ChartAction, as the window tells it
  };
  struct Extra;
  static constexpr uint32_t kNoExtra = UINT32_MAX;
  // A row's titles as its bytes in paths_ hold them; null where the header was not read.
  struct StoredTitles {
    bool read = false;
    std::optional<std::string_view> title, subtitle, artist, genre;
    std::string_view shown;  // the title with its subtitle
  };
  StoredTitles TitlesOf(std::size_t chart) const;
  void AddTitles(const ChartTitles* titles);

  // The event as the run told it; its texts live in the listing or in the given strings.
  ChartEvent EventOf(std::size_t chart, std::string* relative_path, ChartTitles* titles) const;
  // Where a renamed chart's new name (code page bytes) lies in new_names_.
  std::string_view NewNameOf(std::size_t chart) const;

  const Platform& platform_;
  std::vector<Row> rows_;
  std::string paths_;
  std::vector<Extra> extras_;
  // The renamed charts' new names, one after the other, and the charts they belong to with
  // where each begins (in walk order, as the charts come).
  std::string new_names_;
  std::vector<std::pair<uint32_t, uint32_t>> new_name_begins_;
  std::vector<std::string> unmatched_;
  std::vector<std::string> unmatched_texts_;  // for people
  LevelTable levels_;
  std::size_t disabled_before_ = 0;
  bool cut_short_ = false;
  ClearRecordEncoding encoding_ = ClearRecordEncoding::kPlain;
  GameDirectoryFacts game_directory_;
  std::string game_path_;  // the game directory for people, in the system's form
};

// A path as the window shows it: a name that holds a tab or a line break escaped as the
// command line's TSV list escapes a field (\\, \t, \r, \n), so that every path stays on one
// line; other names as they are. `separator` parts the names.
std::string ShownPath(std::string_view path, char separator);

// What a view shows of a listing: the rows of one filter that hold the search text, in the
// order of one column. Row numbers are the view's, from 0.
class ListingView {
 public:
  explicit ListingView(std::shared_ptr<const RunListing> listing);

  const RunListing& listing() const { return *listing_; }
  ListFilter filter() const { return filter_; }
  void SetFilter(ListFilter filter);
  // Narrows the rows to those whose path (or line), title (with its subtitle) or artist holds
  // `utf8`, ASCII letters in either case; empty shows them all.
  void SetSearch(std::string_view utf8);
  // The search, ASCII letters lowercased; whether `utf8` is that search already.
  std::string_view search() const { return search_; }
  bool SearchIs(std::string_view utf8) const;
  // Orders the rows by a column (stable: rows that agree there keep the walk's order);
  // -1 for the walk's order. By title, a song's charts stay together (its title, then its
  // folder), ordered by level; by artist or genre, then by title as that.
  void SortBy(int column, bool descending);

  // The words above the rows (UTF-8): while the unmatched lines show, why the clear record
  // names no chart, or not its first line, where its first bytes say it was saved as other
  // text than the bytes the game reads; empty otherwise.
  std::string_view Notice() const;

  int ColumnCount() const;
  std::string_view ColumnTitle(int column) const;
  std::size_t RowCount() const { return rows_.size(); }
  // A cell's text (UTF-8).
  std::string Cell(std::size_t row, int column) const;
  // The whole paths (or lines) of the given rows as ShownPath shows them, one per line, each
  // line ended by `line_end`.
  std::string PathsOf(std::span<const std::size_t> rows, std::string_view line_end) const;

  // The rows shown, in their order, in one of the command line's list formats, written by
  // the list's own code (so that a file exported from the window is the command line's).
  void Export(ListFormat format, std::ostream& out) const;
  // Why no list may be written at `path` (in the terminal's encoding, as the command line
  // takes it): it is, or would be, inside the run's game directory, or where it lies cannot
  // be told. Empty where it may; else a text for people that names the file (UTF-8).
  std::string RefusalOf(const std::string& path) const;
  // The same into a file (its path as above), never one RefusalOf refuses: empty, or why it
  // could not be written (UTF-8).
  std::string ExportToFile(ListFormat format, const std::string& path) const;

  // The per-level table, drawn with a column for each level and the total, and a row for
  // each count: 17 levels, then the total; for each, its name (field 0) and the four counts
  // (seen, cleared, disabled before, disabled after).
  static constexpr int kLevelTableLevels = lumwick::kLevelTableLevels;
  static constexpr int kLevelTableFields = lumwick::kLevelTableFields;
  std::string LevelCell(int level, int field) const;

 private:
  bool Unmatched() const { return filter_ == ListFilter::kUnmatched; }
  void Order();
  void Refresh();
  bool Shows(uint32_t index) const;
  // Whether the row's path (or line), title or artist holds the search.
  bool Found(uint32_t index) const;
  std::string_view TextOf(uint32_t index) const;

  std::shared_ptr<const RunListing> listing_;
  std::vector<std::string> unmatched_texts_;
  ListFilter filter_ = ListFilter::kChanged;
  std::string search_;  // ASCII letters lowercased
  int sort_column_ = -1;
  bool descending_ = false;
  std::vector<uint32_t> order_;  // the domain's indices (charts or lines) in sort order
  std::vector<uint32_t> rows_;   // those shown
};

// One run for the list window: a dry run (the preview) or a real one. It is made on any
// thread by Perform; Cancel and charts_seen may be called from any other meanwhile. The
// run places no report.
class ListingJob : private RunListener {
 public:
  ListingJob(Platform& platform, RunRequest request, bool dry_run);
  ~ListingJob() override;

  bool dry_run() const { return dry_run_; }
  // The whole run: its checks, the walk, and the unmatched lines. Once.
  void Perform();
  // Stops the run at its next chart or directory: a dry run lists nothing then; a real
  // run finishes the rename under way, and lists what it renamed until then.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  // The charts the walk has come to.
  int charts_seen() const { return charts_seen_.load(std::memory_order_relaxed); }

  // After Perform: how the run ended (as the run button's run would show it), and its list:
  // null for a dry run that did not go through, and for a run whose checks failed.
  const RunResult& result() const { return result_; }
  std::shared_ptr<const RunListing> listing() const { return listing_; }

 private:
  // RunListener.
  void WalkStarting() override;
  void ChartHandled(const ChartEvent& event) override;
  void DirectoryEntered() override;

  Platform& platform_;
  const RunRequest request_;
  const bool dry_run_;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> charts_seen_{0};
  std::shared_ptr<RunListing> building_;
  std::shared_ptr<const RunListing> listing_;
  RunResult result_;
};

// Told what a window's runs do: each run that passed its checks, from its start, chart by
// chart, to its end.
class RunObserver : public RunListener {
 public:
  // `game`: the directory the run walks, as the run's list keeps it.
  virtual void RunStarted(const GameDirectoryFacts& game) = 0;
  virtual void RunEnded(const RunResult& result) = 0;
};

// Keeps the list of the last run it was told of, or was given.
class LastRunKeeper : public RunObserver {
 public:
  explicit LastRunKeeper(const Platform& platform) : platform_(platform) {}
  // Null before the first run.
  std::shared_ptr<const RunListing> last() const { return last_; }
  void Keep(std::shared_ptr<const RunListing> listing) { last_ = std::move(listing); }

  void RunStarted(const GameDirectoryFacts& game) override;
  void ChartHandled(const ChartEvent& event) override;
  void RunEnded(const RunResult& result) override;

 private:
  const Platform& platform_;
  std::shared_ptr<RunListing> building_;
  std::shared_ptr<const RunListing> last_;
};

}  // namespace lumwick
