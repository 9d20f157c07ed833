#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumwick {

// A file system as a run that renames nothing sees it: every rename is made in thought, and
// the entry keeps its name on disk (or, where the run finishes a rename cut off midway, goes on
// under its second name), so the walk goes on reading it. The run's index of each directory's
// names keeps the names its renames in thought give, so that the run's own rule answers each
// rename as the file system would, as far as that can be told without trying. Nothing is
// written either.
class DryRunFileSystem : public ForwardingFileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override;
  int WriteWholeFile(const std::string& path, std::string_view bytes) override;
};

// A platform with its file system seen so; its texts and process facts as they are.
class DryRunPlatform : public ForwardingPlatform {
 public:
  explicit DryRunPlatform(Platform& inner) : ForwardingPlatform(inner, files_), files_(inner) {}

 private:
  DryRunFileSystem files_;
};

}  // namespace lumwick
