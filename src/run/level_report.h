#pragma once

#include <string>

namespace lumwick {

struct RunRecord;

// The per-level counts as tab-separated text: a header line, then one line for each level
// from 0 to 16; every line ends in CR LF.
std::string FormatLevelReport(const RunRecord& tally);

}  // namespace lumwick
