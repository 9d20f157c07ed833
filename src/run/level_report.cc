/*
 * Builds the report in one string from the tally's three per-level counters, giving a level its
 * row even when its counts are all zero.
 */
#include "run/level_report.h"

#include "run/run_record.h"

namespace lumwick {

std::string FormatLevelReport(const RunRecord& tally) {
  std::string report = "Level\tSum\tCleared\tDisabled\r\n";
  for (int level = 0; level < kLevelCount; ++level) {
    report += std::to_string(level) + '\t' + std::to_string(tally.seen[level]) + '\t' +
              std::to_string(tally.cleared[level]) + '\t' + std::to_string(tally.disabled[level]) +
              "\r\n";
  }
  return report;
}

}  // namespace lumwick
