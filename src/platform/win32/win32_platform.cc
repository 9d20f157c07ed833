/*
 * Turns the run's narrow paths into wide ones and opens directories and the cache fetcher with
 * them. Paths here go through WidePath, which decodes them with text_, the code page given at
 * construction. Text in another code page gets its own decoder, made with the same locale.
 */
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/win32/cache_fetcher.h"
#include "platform/win32/long_path.h"
#include "platform/win32/win32_directory.h"

namespace lumwick::win32 {

// The base is built before text_, so its constructor may bind to text_ but not use it.
Win32Platform::Win32Platform(int code_page_id, std::wstring locale_name)
    : TextForwardedTo(text_), text_(code_page_id, std::move(locale_name)) {}

std::u16string Win32Platform::DecodeExactly(int code_page_id, std::string_view text) const {
  const WideText& decoder = code_page_id == text_.code_page().id
                                ? text_
                                : other_code_pages_.For(code_page_id, [this](int id) {
                                    return std::make_unique<WideText>(id, text_.locale_name());
                                  });
  const std::wstring wide = decoder.DecodeExactly(text);
  // wchar_t is a UTF-16 unit on Windows, so units copy one for one, surrogates included.
  return std::u16string(wide.begin(), wide.end());
}

std::wstring Win32Platform::WidePath(const std::string& path) const {
  return LongPath(text_.Decode(path));
}

std::unique_ptr<Directory> Win32Platform::OpenDirectory(const std::string& path) {
  return OpenWin32Directory(text_, WidePath(path));
}

std::unique_ptr<CacheFetcher> Win32Platform::OpenCacheFetcher(const std::string& directory) {
  std::wstring top = WidePath(directory);
  DWORD attributes = GetFileAttributesW(top.c_str());
  // A missing path and a plain file both give null.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return nullptr;
  }
  return MakeCacheFetcher(top);
}

}  // namespace lumwick::win32
