#include "platform/win32/cache_fetcher.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/win32/wide_text.h"

namespace lumwick::win32 {

namespace {

class Win32CacheFetcher : public CacheFetcher {
 public:
  explicit Win32CacheFetcher(std::string top) : top_(std::move(top)) {}

  const std::string& top() const override { return top_; }

  std::string Join(const std::string& directory, std::string_view name) const override {
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path += directory;
    if (!path.ends_with('\\')) path += '\\';
    path += name;
    return path;
  }

  void List(const std::string& directory, const EntryVisitor& visit) override {
    WIN32_FIND_DATAW data;
    // Listed in the order the walk's own listing gives, many entries to a call.
    HANDLE find = FindFirstFileExW(Utf8ToWide(Join(directory, "*")).c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
      std::wstring_view name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      // Links and junctions are not followed: no loop can hold a fetcher that only goes down.
      const DWORD skipped = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
      if ((data.dwFileAttributes & skipped) != 0) continue;
      if (!visit(WideToUtf8(name), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
        break;
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }

  void FetchHeads(std::span<const std::string> files, std::size_t size) override {
    for (const std::string& file : files) FetchHead(file, size);
  }

  // Windows sets a process no limit of open handles that a pool of a few threads could meet.
  std::size_t FreeDescriptors() const override { return SIZE_MAX; }
  std::size_t DescriptorsPerThread() const override { return 1; }

 private:
  static void FetchHead(const std::string& file, std::size_t size) {
    // Shared for everything, deletion and renaming included, so that the walk's rename of
    // this very chart never fails for it; a link is not followed, and only a file on a disk
    // is read.
    HANDLE handle = CreateFileW(Utf8ToWide(file).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    if (GetFileType(handle) == FILE_TYPE_DISK) {
      char buffer[4096];
      DWORD got = 0;
      ReadFile(handle, buffer, static_cast<DWORD>(std::min(size, sizeof buffer)), &got, nullptr);
    }
    CloseHandle(handle);
  }

  const std::string top_;
};

}  // namespace

std::unique_ptr<CacheFetcher> MakeCacheFetcher(const std::wstring& top) {
  return std::make_unique<Win32CacheFetcher>(WideToUtf8(top));
}

}  // namespace lumwick::win32
