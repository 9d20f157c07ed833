#include <sys/resource.h>

#include "platform/posix/locale_env.h"
#include "platform/posix/posix_platform.h"
#include "platform/system.h"

namespace lumwick {

std::unique_ptr<Platform> MakeSystemPlatform() { return std::make_unique<posix::PosixPlatform>(); }

std::unique_ptr<Platform> MakeSystemPlatform(int code_page_id) {
  using namespace posix;
  std::string collation = LocaleNameFor("LC_COLLATE");
  if (CodePageForLocale(collation) != code_page_id) {
    switch (code_page_id) {
      case 932:
        collation = "ja_JP";
        break;
      case 936:
        collation = "zh_CN";
        break;
      case 949:
        collation = "ko_KR";
        break;
      case 950:
        collation = "zh_TW";
        break;
      case 65001:
        collation = "en_US";
        break;
      default:
        return nullptr;
    }
  }
  return std::make_unique<PosixPlatform>(code_page_id, IcuLocaleId(collation));
}

void PrepareProcess() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace lumwick
