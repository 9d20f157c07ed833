#pragma once

#include <cstdint>

namespace lumwick {

// Why a chart ends as it does.
enum class DecisionRule {
  kNoLevel,                 // its level lies outside 0 to 16 (or it has none): never counted
  kClearedAtOrBelowEasy,    // cleared, at or below the easy level: disabled
  kUnclearedAtOrAboveHard,  // not cleared, at or above the hard level: disabled
  kKept,                    // neither: left enabled
};

// The decision for a chart that has been restored and read: from its level, whether the clear
// list holds it, and the run's two levels. Only kClearedAtOrBelowEasy and
// kUnclearedAtOrAboveHard disable it.
DecisionRule DecideChart(int32_t level, bool cleared, int32_t easy_level, int32_t hard_level);

inline bool Disables(DecisionRule rule) {
  return rule == DecisionRule::kClearedAtOrBelowEasy ||
         rule == DecisionRule::kUnclearedAtOrAboveHard;
}

}  // namespace lumwick
