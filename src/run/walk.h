#pragma once

#include <string>

namespace lumwick {

class Platform;
struct RunRecord;

// Told of every rename that the file system refused; the walk goes on regardless.
class RenameListener {
 public:
  virtual ~RenameListener() = default;
  virtual void RenameRefused(const std::string& from, const std::string& to,
                             const std::string& reason) = 0;
};

// Walks `directory` and everything below it, depth first: restores every disabled chart
// (".$$$" back to ".bms"), reads each chart's level, looks it up in the clear list, counts
// it, and disables (".bms" to ".$$$") the cleared charts at or below the easy level and the
// uncleared ones at or above the hard level. An error from reading a chart ends the walk;
// the renames made until then stay.
void WalkGameTree(Platform& platform, const std::string& directory, RunRecord& tally,
                  RenameListener* listener = nullptr);

}  // namespace lumwick
