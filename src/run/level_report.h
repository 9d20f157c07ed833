#pragma once

#include <string>

namespace lumwick {

struct RunTally;

// The per-level counts as tab-separated text: a header line, then one line for each level
// from 0 to 16; every line ends in CR LF.
std::string BuildLevelReport(const RunTally& tally);

}  // namespace lumwick
