#include "platform/win32/long_path.h"

#include <windows.h>

#include <algorithm>

namespace lumwick::win32 {

namespace {

constexpr std::wstring_view kVerbatim = L"\\\\?\\";
constexpr std::wstring_view kVerbatimUnc = L"\\\\?\\UNC\\";

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return path;  // let the call that uses it fail with its own code
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

void FoldSeparators(std::wstring* path, std::size_t from) {
  auto end = std::unique(path->begin() + static_cast<std::ptrdiff_t>(from), path->end(),
                         [](wchar_t a, wchar_t b) { return a == L'\\' && b == L'\\'; });
  path->erase(end, path->end());
}

}  // namespace

// M6: no path is cut; one the system still refuses fails with its own error.
std::wstring LongPath(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  if (path.starts_with(kVerbatim)) {
    FoldSeparators(&path, kVerbatim.size());
    return path;
  }
  if (path.starts_with(L"\\\\.\\")) return path;  // a device: left to the system
  path = FullPath(path);
  if (path.starts_with(L"\\\\")) return std::wstring(kVerbatimUnc) + path.substr(2);
  return std::wstring(kVerbatim) + path;
}

std::wstring FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(n + 1);
  }
  if (!path.ends_with(L'\\')) path += L'\\';
  return path;
}

}  // namespace lumwick::win32
