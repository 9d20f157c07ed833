// The Windows platform's process: its own path and the user's cache folder.

#include <windows.h>

#include <string>

#include "platform/win32/long_path.h"
#include "platform/win32/win32_platform.h"

namespace lumwick::win32 {

std::string Win32Platform::UserCacheFolder() const {
  // %LOCALAPPDATA%: a cache is the user's own and stays on this machine.
  std::wstring local(MAX_PATH, L'\0');
  for (;;) {
    DWORD n =
        GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), static_cast<DWORD>(local.size()));
    if (n == 0) return {};
    if (n < local.size()) {
      local.resize(n);
      break;
    }
    local.resize(n);
  }
  std::wstring folder = local + L"\\Lumwick";
  CreateDirectoryW(LongPath(folder).c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(LongPath(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {};
  }
  // A folder the code page cannot name cannot be reached through the run's paths.
  std::string text;
  if (!text_.Encode(folder, &text)) return {};
  return text;
}

std::string Win32Platform::ExecutablePath() const {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A full buffer means the path may have been cut: try again with more room.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::string text;
  text_.Encode(path, &text);
  return text;
}

}  // namespace lumwick::win32
