#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "run/clear_list.h"

namespace lumwick {

// Levels 0 to 16; a chart whose level lies outside them is never counted or disabled.
inline constexpr int LevelCount = 17;

using LevelCounters = std::array<int32_t, LevelCount>;

// The record of one disable run.
struct RunTally {
  int32_t EasyLevel = 16;  // cleared charts at or below it are disabled
  int32_t HardLevel = 1;   // uncleared charts at or above it are disabled
  SortedClearList ClearList;
  LevelCounters Sum{};
  LevelCounters Cleared{};
  LevelCounters Disabled{};

  bool IsCleared(std::string_view chart_path) const { return ClearList.Contains(chart_path); }
};

}  // namespace lumwick
