#pragma once

#include <cstddef>

namespace lumwick {

// How much one read of a chart asks for: the chart reader reads in blocks of this size, and
// read-ahead fetches a chart's first block, so that what it fetches is what the reader asks
// for first.
inline constexpr std::size_t kChartBlockSize = 4096;

}  // namespace lumwick
