/*
 * Builds a platform for a code page on the first request and returns the same read-ahead wrapper
 * on later ones.
 */
#include "support/system_platform.h"

#include <cstdlib>
#include <map>
#include <memory>

#include "platform/system.h"
#include "support/read_ahead_platform.h"

namespace lumwick::testing {

Platform& SystemPlatformIn(int code_page_id) {
  struct Kept {
    // Declared first so that it is destroyed last: `fetching` is built on a reference to it.
    std::unique_ptr<Platform> system;
    std::unique_ptr<Platform> fetching;
  };
  static std::map<int, Kept> platforms;
  Kept& kept = platforms[code_page_id];
  if (!kept.system) {
    kept.system = MakeSystemPlatform(code_page_id);
    if (!kept.system) std::abort();  // a test asked for a code page the system lacks
    kept.fetching = std::make_unique<ReadAheadPlatform>(*kept.system, ReadAheadStart::kAtOnce);
  }
  return *kept.fetching;
}

}  // namespace lumwick::testing
