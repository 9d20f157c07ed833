#pragma once

#include <string>

namespace lumwick::posix {

// The locale name that governs `category` ("LC_CTYPE", "LC_COLLATE"): the first of LC_ALL,
// the category's own variable and LANG that is set and not empty; "C" when none is.
std::string LocaleNameFor(const char* category);

// The ANSI code page Windows would use for the locale: 932 for Japanese, 949 Korean, 936
// Chinese (PRC, Singapore), 950 Chinese (Taiwan, Hong Kong), and 65001 (UTF-8) otherwise.
int CodePageForLocale(const std::string& locale_name);

// The ICU locale id of a POSIX locale name ("ja_JP.UTF-8" gives "ja_JP"; "C" the root).
std::string IcuLocaleId(const std::string& locale_name);

// The character set of the locale's name ("ja_JP.eucJP" gives "eucJP"), "UTF-8" when it
// names none.
std::string CharsetOfLocale(const std::string& locale_name);

}  // namespace lumwick::posix
