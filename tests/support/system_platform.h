#pragma once

#include <string>
#include <utility>

#include "platform/platform.h"

namespace lumwick::testing {

// The system's platform as if its ANSI code page were `code_page_id`: one for each code page,
// kept for the whole test program, so that the same suites run on every system. Its walks
// fetch ahead from the start, warm cache or not, so that every suite runs beside read-ahead.
Platform& SystemPlatformIn(int code_page_id);

// A platform run from an executable path of the test's choosing (where the settings file
// lies beside the program).
class ExecutableAt : public ForwardingPlatform {
 public:
  ExecutableAt(Platform& inner, std::string path)
      : ForwardingPlatform(inner), path_(std::move(path)) {}
  std::string ExecutablePath() const override { return path_; }

 private:
  std::string path_;
};

}  // namespace lumwick::testing
