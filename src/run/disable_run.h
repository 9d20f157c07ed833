#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "run/clear_list.h"
#include "run/levels.h"
#include "run/run_listener.h"

namespace lumwick {

class Platform;

// What a run is asked to do: the game directory and the two level texts (code page bytes),
// and whether the level report is wanted.
struct RunRequest {
  std::string game_dir;
  std::string easy;
  std::string hard;
  bool report_wanted = false;

  // Levels with which a run disables nothing and so restores every disabled chart.
  static RunRequest RestoreEverything(std::string game_dir) {
    return {std::move(game_dir), kEasyHidingNothing, kHardHidingNothing};
  }
};

// How a run ended.
struct RunResult {
  enum class Kind {
    kDone,     // the walk went through, and the report was placed if it was wanted
    kNotice,   // a check failed before anything was changed: `message` is the notice
    kError,    // an error ended the run: `message` (and `path`, when it is about one file)
    kAborted,  // ended without a word
  };
  Kind kind = Kind::kDone;
  std::string message;  // code page bytes
  std::string path;     // the real path of the file an error is about (for people), or empty
  int code = 0;         // the system's error code of a failed file step, or 0
  // The clear record's lines that named no chart of the tree (code page bytes, in the
  // record's order, each once), when they were asked for and the walk went through.
  std::vector<std::string> unmatched_lines{};
  // What the clear record's first bytes say of its text, once it was read (the matching
  // takes its bytes as they are, as the game does).
  ClearRecordEncoding clear_record_encoding = ClearRecordEncoding::kPlain;
  // The level report (code page bytes), when it was wanted and the walk went through.
  std::string report{};
};

struct RunOptions {
  // Decide every chart as a real run would and tell it, but rename and write nothing.
  bool dry_run = false;
  // Find the clear record's lines that name no chart of the tree.
  bool find_unmatched = false;
  // Make every rename the run's steps name: restore each disabled chart, then disable it
  // again where it is to stay disabled. A run otherwise renames only the charts whose state
  // changes, to the same end wherever no step is refused; this is kept to compare the two.
  bool step_by_step = false;
  // Take a chart's level from the user's cache of earlier runs where the chart has not been
  // written since, and keep what this run reads there (a dry run only takes).
  bool level_cache = true;
  // When the run began, in nanoseconds since 1970 as the system clock counts them; 0 reads
  // the clock. (What the cache trusts depends on it: a test sets it ahead.)
  int64_t started_ns = 0;
};

// One disable run from its checks to its report, telling `listener` what it does. The
// renames made before an error stay.
RunResult PerformDisableRun(Platform& platform, const RunRequest& request, RunListener& listener,
                            const RunOptions& options = {});

}  // namespace lumwick
