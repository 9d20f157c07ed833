#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumwick {

// The system as a run that renames nothing sees it: every rename is answered as the file
// system would answer it, as far as that can be told without trying (the name taken, exactly
// or letter case aside, as the rename asks), and the entry keeps its name on disk, so the walk goes
// on reading it by its original name (or by its second name, when the new name is held by the
// entry's own file: the rename a run finishes). Renames answered earlier in a listing count as
// made for the questions after them. Nothing is written either.
class DryRunPlatform : public ForwardingPlatform {
 public:
  explicit DryRunPlatform(Platform& inner) : ForwardingPlatform(inner) {}
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override;
  int WriteWholeFile(const std::string& path, std::string_view bytes) override;
};

}  // namespace lumwick
