/*
 * Builds the Linux platform from the locale variables alone or for a requested code page; one
 * table decides both which pages are supported and which collation replaces an unfitting one.
 */
#include <sys/resource.h>

#include "platform/posix/locale_env.h"
#include "platform/posix/posix_platform.h"
#include "platform/system.h"

namespace lumwick {

std::unique_ptr<Platform> MakeSystemPlatform() { return std::make_unique<posix::PosixPlatform>(); }

namespace {

// A locale whose collation fits each code page, for when the user's locale implies another.
struct CodePageLocale {
  int code_page;
  const char* locale;
};
constexpr CodePageLocale kCodePageLocales[] = {
    {874, "th_TH"},  {932, "ja_JP"},  {936, "zh_CN"},  {949, "ko_KR"},  {950, "zh_TW"},
    {1250, "pl_PL"}, {1251, "ru_RU"}, {1252, "en_US"}, {1253, "el_GR"}, {1254, "tr_TR"},
    {1255, "he_IL"}, {1256, "ar_SA"}, {1257, "lt_LT"}, {1258, "vi_VN"}, {65001, "en_US"},
};

}  // namespace

std::vector<int> SupportedCodePages() {
  std::vector<int> ids;
  for (const CodePageLocale& known : kCodePageLocales) ids.push_back(known.code_page);
  return ids;
}

std::unique_ptr<Platform> MakeSystemPlatform(int code_page_id) {
  using namespace posix;
  const CodePageLocale* known = nullptr;
  for (const CodePageLocale& entry : kCodePageLocales) {
    if (entry.code_page == code_page_id) known = &entry;
  }
  // An id outside the table yields null, so callers must check before use.
  if (known == nullptr) return nullptr;
  std::string collation = LocaleNameFor("LC_COLLATE");
  // If 1251 is asked for and the collation locale implies another page, ru_RU sorts instead; a
  // locale implying 1251 is kept, preserving the user's own order.
  if (CodePageForLocale(collation) != code_page_id) collation = known->locale;
  return std::make_unique<PosixPlatform>(code_page_id, IcuLocaleId(collation));
}

void PrepareProcess() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  // Only the soft limit moves, and no higher than the hard one, so no privilege is needed.
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace lumwick
