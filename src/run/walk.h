#pragma once

#include <string>

namespace lumwick {

class Platform;
class RunListener;
struct RunRecord;

// Walks `directory` and everything below it, depth first: restores every disabled chart
// (".$$$" back to ".bms"), reads each chart's level, looks it up in the clear list, counts
// it, and disables (".bms" to ".$$$") the cleared charts at or below the easy level and the
// uncleared ones at or above the hard level. Each chart is told to `listener`, when there is
// one, once its fate is settled. A folder that cannot be listed is passed over, unless the
// program has run out of open files. An error from reading a chart, or that shortage, ends
// the walk (the error carries the chart's or the folder's real path); the renames made
// until then stay.
void WalkGameTree(Platform& platform, const std::string& directory, RunRecord& record,
                  RunListener* listener = nullptr);

}  // namespace lumwick
