#include "support/system_platform.h"

#include <cstdlib>
#include <map>
#include <memory>

#include "platform/system.h"

namespace lumwick::testing {

Platform& SystemPlatformIn(int code_page_id) {
  static std::map<int, std::unique_ptr<Platform>> platforms;
  std::unique_ptr<Platform>& platform = platforms[code_page_id];
  if (!platform) platform = MakeSystemPlatform(code_page_id);
  if (!platform) std::abort();  // a test asked for a code page the system lacks
  return *platform;
}

}  // namespace lumwick::testing
