#pragma once

// What a walk tells the front end as it goes: one event per chart, in walk order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "run/chart_decision.h"
#include "run/chart_titles.h"

namespace lumwick {

// A rename the file system refused. Paths are the entry's real ones (its listed names), with
// the platform's separator, for people: UTF-8, each name by its name on disk where the code
// page cannot hold it, and bytes that are text in neither as they stand.
struct RefusedRename {
  std::string from;
  std::string to;
  std::string reason;  // in words, UTF-8
};

// What became of one chart (a ".bms" file, or a ".$$$" file, which is restored first).
struct ChartEvent {
  // Below the game directory, the listed names with "/" between them (code page bytes).
  std::string_view relative_path;
  // For each name of `relative_path`, its name on disk where the code page cannot hold it,
  // for people (see DirEntry::real_name); empty where the listed name is the name.
  std::span<const std::string> real_names;
  // The path the run looks up in the clear list: the game directory and the lowercased
  // names, with "\" between them.
  std::string_view working_path;
  bool was_disabled = false;     // listed as ".$$$"
  bool disabled_after = false;   // ends as ".$$$"
  std::optional<int32_t> level;  // nullopt when it was not read (its restore was refused)
  bool level_line = false;       // it has a level line (whose value may lie outside 0 to 16)
  // It has no level line because its lines end in LF alone (a "#playlevel" line stands among
  // them, which the game does not take for one: it ends lines at CR).
  bool lf_only_lines = false;
  bool cleared = false;  // looked up only when its level counts
  DecisionRule rule = DecisionRule::kNoLevel;
  const RefusedRename* refused = nullptr;  // the rename that the file system refused, if any
  // Where the run renamed it: the name it ends under (code page bytes, as a listed name), and
  // that name on disk where the code page cannot hold it, for people (as `real_names`). Both
  // empty where it keeps the name it was listed under. A chart that stays hidden may be
  // renamed too, from hidden to hidden (its name's letter case).
  std::string_view new_name;
  std::string_view new_real_name;
  // What its header says of it; null where its header was not read (its restore was refused),
  // or the listener takes no titles (RunListener::WantsTitles).
  const ChartTitles* titles = nullptr;
};

class RunListener {
 public:
  virtual ~RunListener() = default;
  // The walk is about to start, and it has ended (whichever way): a window shows itself busy
  // in between.
  virtual void WalkStarting() {}
  virtual void WalkEnded() {}
  virtual void ChartHandled(const ChartEvent& event) = 0;
  // Whether it takes the charts' header texts (ChartEvent::titles): decoding them costs, and
  // a listener that keeps or writes no list needs none (its events' titles are then null).
  virtual bool WantsTitles() const { return true; }
  // The walk has opened a directory's listing (the game directory's first).
  virtual void DirectoryEntered() {}
};

}  // namespace lumwick
