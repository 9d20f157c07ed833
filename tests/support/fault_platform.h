#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace lumwick::testing {

// What a FaultPlatform does differently from the platform it wraps. Every hook is optional.
struct Faults {
  // A code to fail the opening of a chart with, or 0 to open it.
  std::function<int(const DirEntry&)> open_error;
  // Runs right before a chart is opened (to make it vanish, say).
  std::function<void(const DirEntry&)> before_open;
  // True to refuse renaming the entry to the name.
  std::function<bool(const DirEntry&, const std::string&)> refuse_rename;
  // True to make the subdirectory impossible to list.
  std::function<bool(const DirEntry&)> refuse_subdirectory;
  // A code to fail the listing of a subdirectory with, or 0 to list it.
  std::function<int(const DirEntry&)> subdirectory_error;
  // The listing of a directory breaks off after this many entries (-1: never).
  int break_listing_after = -1;
  // List no "." and "..", as at a drive's root.
  bool hide_dots = false;
  // List every renamed entry once more under its new name, as some file systems do.
  bool relist_renamed = false;
  // Fail the whole-file read with this code (0: read it).
  int read_whole_file_error = 0;
};

// The real platform with faults injected where a test asks for them.
class FaultPlatform : public ForwardingPlatform {
 public:
  FaultPlatform(Platform& inner, Faults faults)
      : ForwardingPlatform(inner), faults_(std::move(faults)) {}
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override;
  FileBytes ReadWholeFile(const std::string& path) override;
  const Faults& faults() const { return faults_; }

 private:
  Faults faults_;
};

// Wraps a directory of the real platform with the faults.
std::unique_ptr<Directory> WrapDirectory(std::unique_ptr<Directory> inner, const Faults& faults);

}  // namespace lumwick::testing
