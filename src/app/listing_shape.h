#pragma once

// The shape of what a list window shows: its filters, the columns of its chart rows, and the
// per-level table's levels and fields; the texts of each are in listing_texts.h.

#include <cstdint>

#include "run/levels.h"

namespace lumwick {

// What a run does to a chart, as the list window names it: from the state it finds the chart
// in to the one it leaves it in, and whether that is the state the chart's rule asks for.
enum class ChartAction : uint8_t {
  kKept,            // shown, and left shown
  kRestored,        // hidden, and shown now
  kRestoreRefused,  // to be shown, but left hidden (its restore was refused)
  kHidden,          // shown, and hidden now
  kKeptHidden,      // hidden, and hidden again
  kHideRefused,     // to be hidden, but left shown (its rename was refused)
};
inline constexpr int kChartActionCount = 6;

// The rows a view shows: charts picked by what became of them, or the unmatched lines.
enum class ListFilter : uint8_t {
  kChanged,          // renamed (its state changes, or hidden to hidden), or the rename was
                     // refused (the default)
  kHiddenAfter,      // disabled after the run
  kVisibleAfter,     // enabled after the run
  kUnreadOrNoLevel,  // not read, without a level line, or a level outside 0 to 16
  kAll,              // every chart
  kUnmatched,        // the clear record's lines that name no chart
};
inline constexpr int kListFilterCount = 6;

// The columns of the chart rows, in the order they are drawn: the path first, where it is
// always in sight, and the title beside it, then the level and what the run does; the artist
// and the genre, which the search and the sort use more than the eye, then the rare reason.
// The unmatched lines have one column: the line.
enum class ListColumn : uint8_t {
  kPath,
  kTitle,  // the title with its subtitle
  kLevel,
  kCleared,
  kBefore,
  kAfter,
  kRule,
  kArtist,
  kGenre,
  kRefused,
};
inline constexpr int kListColumnCount = 10;

// A list window's size as it opens: the path, the title and what the run does in sight.
inline constexpr int kListWindowWidth = 1040;
inline constexpr int kListWindowHeight = 600;

// The per-level table: 17 levels, then the total; for each, its name and four counts.
inline constexpr int kLevelTableLevels = kLevelCount + 1;
inline constexpr int kLevelTableFields = 5;

}  // namespace lumwick
