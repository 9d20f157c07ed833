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

std::unique_ptr<Platform> MakeSystemPlatform(int code_page_id) {
  if (code_page_id <= 0 || !IsValidCodePage(static_cast<UINT>(code_page_id))) return nullptr;
  std::wstring locale = UserLocaleName();
  // The user's locale where it goes with this code page, else a locale that does.
  if (code_page_id != static_cast<int>(GetACP()) && AnsiCodePageOf(locale) != code_page_id) {
    switch (code_page_id) {
      case 932:
        locale = L"ja-JP";
        break;
      case 936:
        locale = L"zh-CN";
        break;
      case 949:
        locale = L"ko-KR";
        break;
      case 950:
        locale = L"zh-TW";
        break;
      case CP_UTF8:
        locale = L"en-US";
        break;
      default:
        break;
    }
  }
  return std::make_unique<win32::Win32Platform>(code_page_id, locale);
}

// Handles are not limited per process as POSIX file descriptors are: the walk's one open
// listing per level needs nothing raised.
void PrepareProcess() {}

}  // namespace lumwick
