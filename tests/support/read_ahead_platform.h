#pragma once

#include "platform/platform.h"

namespace lumwick::testing {

// Another platform with read-ahead started as a test asks: at once, so that it runs
// beside every walk whether the cache is warm or not; or never, for the run it must equal.
class ReadAheadPlatform : public ForwardingPlatform {
 public:
  ReadAheadPlatform(Platform& inner, ReadAheadStart start)
      : ForwardingPlatform(inner), start_(start) {}
  ReadAheadStart read_ahead_start() const override { return start_; }

 private:
  ReadAheadStart start_;
};

}  // namespace lumwick::testing
