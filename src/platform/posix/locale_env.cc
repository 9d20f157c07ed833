/*
 * Picks the locale name from the environment and derives a code page, an ICU locale id and a
 * character set from such a name. Only LocaleNameFor reads the environment; the others depend on
 * their argument alone, and two of them share SplitLocale.
 */
#include "platform/posix/locale_env.h"

#include <cstdlib>

namespace lumwick::posix {

namespace {

// "language_TERRITORY.charset@modifier" cut into its first two parts.
void SplitLocale(const std::string& name, std::string* language, std::string* territory) {
  // "ja_JP.UTF-8" is cut to "ja_JP", then to "ja" and "JP". Without "." or "@", `end` is npos and
  // substr keeps the whole name.
  std::size_t end = name.find_first_of(".@");
  std::string base = name.substr(0, end);
  std::size_t underscore = base.find('_');
  *language = base.substr(0, underscore);
  *territory = underscore == std::string::npos ? "" : base.substr(underscore + 1);
}

}  // namespace

std::string LocaleNameFor(const char* category) {
  for (const char* variable : {"LC_ALL", category, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

int CodePageForLocale(const std::string& locale_name) {
  std::string language, territory;
  SplitLocale(locale_name, &language, &territory);
  if (language == "ja") return 932;
  if (language == "ko") return 949;
  // "zh" with no territory, or with one not listed, falls through to 65001.
  if (language == "zh") {
    if (territory == "CN" || territory == "SG") return 936;
    if (territory == "TW" || territory == "HK") return 950;
  }
  return 65001;
}

std::string IcuLocaleId(const std::string& locale_name) {
  std::string language, territory;
  SplitLocale(locale_name, &language, &territory);
  if (language == "C" || language == "POSIX" || language.empty()) return "";
  return territory.empty() ? language : language + "_" + territory;
}

std::string CharsetOfLocale(const std::string& locale_name) {
  std::size_t dot = locale_name.find('.');
  if (dot == std::string::npos) return "UTF-8";
  std::string charset = locale_name.substr(dot + 1);
  charset = charset.substr(0, charset.find('@'));
  return charset.empty() ? "UTF-8" : charset;
}

}  // namespace lumwick::posix
