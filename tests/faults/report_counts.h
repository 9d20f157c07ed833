#pragma once

#include <sstream>
#include <string>

namespace lumwick::faults {

// One level's counters, as a level report prints them.
struct Counts {
  int sum = 0, cleared = 0, disabled = 0;
  bool operator==(const Counts&) const = default;
};

// The counters on one level's line of a report; -1s where the report has no such line.
inline Counts LevelOf(const std::string& report, int level) {
  std::istringstream lines(report);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int at = -1;
    Counts counts;
    fields >> at >> counts.sum >> counts.cleared >> counts.disabled;
    if (at == level) return counts;
  }
  return {-1, -1, -1};
}

}  // namespace lumwick::faults
