#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumwick {

// A file system as a run that renames nothing sees it. Every rename is made in thought: the
// entry keeps its name on disk, so the walk goes on reading it by its original name (or by its
// second name, when the run finishes a rename cut off midway), and the names a directory is
// asked about are those its renames in thought have left, so that the run's own rule answers
// each rename as the file system would, as far as that can be told without trying. Nothing is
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
