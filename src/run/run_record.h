#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "run/clear_list.h"
#include "run/level_cache.h"
#include "run/levels.h"

namespace lumwick {

using LevelCounters = std::array<int32_t, kLevelCount>;

// The record of one disable run.
struct RunRecord {
  int32_t easy_level = 16;  // cleared charts at or below it are disabled
  int32_t hard_level = 1;   // uncleared charts at or above it are disabled
  ClearList clear_list;
  LevelCounters seen{};      // charts, per level
  LevelCounters cleared{};   // charts found in the clear list, per level
  LevelCounters disabled{};  // charts renamed to disabled, per level
  // Look every chart up, also those whose level does not count (without counting them), so
  // that the clear list knows which of its lines name a chart of the tree.
  bool match_every_chart = false;
  // Rename a chart only when its state changes: a disabled chart that is to stay disabled
  // stays hidden (renamed at most from hidden to hidden), rather than restored and disabled
  // again, where the end is the same; and a hidden case twin stays hidden where the steps'
  // second rename would be refused.
  bool net_renames = false;
  // What earlier runs read from the charts, by their identity; null to read every chart.
  LevelCache* level_cache = nullptr;

  bool InClearList(std::string_view chart_path) const { return clear_list.Contains(chart_path); }
};

}  // namespace lumwick
