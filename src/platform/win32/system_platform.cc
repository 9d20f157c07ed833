#include <windows.h>

#include "platform/system.h"
#include "platform/win32/win32_platform.h"

namespace lumwick {

namespace {

std::wstring UserLocaleName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return L"en-US";
  return name;
}

int AnsiCodePageOf(const std::wstring& locale_name) {
  DWORD code_page = 0;
  if (GetLocaleInfoEx(locale_name.c_str(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                      reinterpret_cast<wchar_t*>(&code_page),
                      sizeof code_page / sizeof(wchar_t)) == 0) {
    return 0;
  }
  return static_cast<int>(code_page);
}

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform() {
  return std::make_unique<win32::Win32Platform>(static_cast<int>(GetACP()), UserLocaleName());
}

// A locale whose collation fits each code page, for when the user's locale implies another.
struct CodePageLocale {
  int code_page;
  const wchar_t* locale;
};
constexpr CodePageLocale kCodePageLocales[] = {
    {874, L"th-TH"},  {932, L"ja-JP"},  {936, L"zh-CN"},  {949, L"ko-KR"},  {950, L"zh-TW"},
    {1250, L"pl-PL"}, {1251, L"ru-RU"}, {1252, L"en-US"}, {1253, L"el-GR"}, {1254, L"tr-TR"},
    {1255, L"he-IL"}, {1256, L"ar-SA"}, {1257, L"lt-LT"}, {1258, L"vi-VN"}, {65001, L"en-US"},
};

std::vector<int> SupportedCodePages() {
  std::vector<int> ids;
  for (const CodePageLocale& known : kCodePageLocales) {
    if (IsValidCodePage(static_cast<UINT>(known.code_page))) ids.push_back(known.code_page);
  }
  return ids;
}

std::unique_ptr<Platform> MakeSystemPlatform(int code_page_id) {
  const CodePageLocale* known = nullptr;
  for (const CodePageLocale& entry : kCodePageLocales) {
    if (entry.code_page == code_page_id) known = &entry;
  }
  if (known == nullptr || !IsValidCodePage(static_cast<UINT>(code_page_id))) return nullptr;
  std::wstring locale = UserLocaleName();
  // The user's locale where it goes with this code page, else a locale that does.
  if (code_page_id != static_cast<int>(GetACP()) && AnsiCodePageOf(locale) != code_page_id) {
    locale = known->locale;
  }
  return std::make_unique<win32::Win32Platform>(code_page_id, locale);
}

// Handles are not limited per process as POSIX file descriptors are: the walk's one open
// listing per level needs nothing raised.
void PrepareProcess() {}

}  // namespace lumwick
