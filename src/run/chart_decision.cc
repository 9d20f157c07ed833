/*
 * Turns a chart's level and cleared state into one rule, without side effects.
 */
#include "run/chart_decision.h"

#include "run/levels.h"

namespace lumwick {

DecisionRule DecideChart(int32_t level, bool cleared, int32_t easy_level, int32_t hard_level) {
  // Tested first: otherwise a cleared chart at level -1 would pass as at or below easy.
  if (!LevelCounts(level)) return DecisionRule::kNoLevel;
  if (cleared && level <= easy_level) return DecisionRule::kClearedAtOrBelowEasy;
  if (!cleared && level >= hard_level) return DecisionRule::kUnclearedAtOrAboveHard;
  return DecisionRule::kKept;
}

}  // namespace lumwick
