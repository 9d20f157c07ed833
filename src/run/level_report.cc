#include "run/level_report.h"

#include "run/run_tally.h"

namespace lumwick {

std::string BuildLevelReport(const RunTally& tally) {
  std::string report = "Level\tSum\tCleared\tDisabled\r\n";
  for (int level = 0; level < LevelCount; ++level) {
    report += std::to_string(level) + '\t' + std::to_string(tally.Sum[level]) + '\t' +
              std::to_string(tally.Cleared[level]) + '\t' + std::to_string(tally.Disabled[level]) +
              "\r\n";
  }
  return report;
}

}  // namespace lumwick
