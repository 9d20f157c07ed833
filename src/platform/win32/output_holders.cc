#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/nearest_directory.h"
#include "platform/system.h"
#include "platform/win32/wide_text.h"

namespace lumwick {

namespace {

// Deeper than any path the system can reach.
constexpr int kDeepest = 4096;

class OpenEntry {
 public:
  // What `path` leads to, links and junctions followed, opened for its attributes only.
  explicit OpenEntry(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {
    valid_ = handle_ != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle_, &info_);
  }
  ~OpenEntry() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  OpenEntry(const OpenEntry&) = delete;
  OpenEntry& operator=(const OpenEntry&) = delete;

  bool valid() const { return valid_; }
  bool is_directory() const { return (info_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  DirectoryIdentity identity() const {
    return {info_.dwVolumeSerialNumber,
            (static_cast<uint64_t>(info_.nFileIndexHigh) << 32) | info_.nFileIndexLow};
  }
  // The path the file system knows it by ("\\?\C:\..."), links and junctions resolved;
  // empty when it cannot say.
  std::wstring FinalPath() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      DWORD n = GetFinalPathNameByHandleW(handle_, path.data(), static_cast<DWORD>(path.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (n == 0) return {};
      if (n < path.size()) return path.substr(0, n);
      path.resize(n + 1);
    }
  }

 private:
  HANDLE handle_;
  BY_HANDLE_FILE_INFORMATION info_ = {};
  bool valid_ = false;
};

// `path` (a full path) without its last name, a drive's root kept whole ("C:\"); empty at a
// root, or where nothing is left to take.
std::wstring ParentOf(const std::wstring& path) {
  std::size_t end = path.find_last_not_of(L'\\');
  if (end == std::wstring::npos) return {};
  std::size_t slash = path.rfind(L'\\', end);
  if (slash == std::wstring::npos) return {};
  std::wstring parent = path.substr(0, slash);
  while (!parent.empty() && parent.back() == L'\\') parent.pop_back();
  if (parent.empty() || parent == L"\\\\?" || parent == L"\\\\." || parent == L"\\\\?\\UNC") {
    return {};
  }
  if (parent.back() == L':') parent += L'\\';
  return parent;
}

// Whether a final path is a share's root ("\\?\UNC\server\share"), above which nothing
// opens.
bool IsShareRoot(const std::wstring& path) {
  const std::wstring unc = L"\\\\?\\UNC\\";
  if (!path.starts_with(unc)) return false;
  std::wstring rest = path.substr(unc.size());
  while (!rest.empty() && rest.back() == L'\\') rest.pop_back();
  return rest.find(L'\\') == rest.rfind(L'\\');  // "server\share": one separator at most
}

// The last name of a full path ("\\?\C:\a\b\" gives "b"), in UTF-8; empty at a root.
std::string LastNameOf(const std::wstring& path) {
  std::size_t end = path.find_last_not_of(L'\\');
  if (end == std::wstring::npos || path[end] == L':') return {};
  std::size_t slash = path.rfind(L'\\', end);
  if (slash == std::wstring::npos) return {};
  return win32::WideToUtf8(path.substr(slash + 1, end - slash));
}

// An open directory and its real parents up to the root: the parents of its final path,
// which holds no link.
void AddChain(const OpenEntry& directory, OutputHolders* holders) {
  std::vector<HoldingDirectory> chain;
  std::wstring path = directory.FinalPath();
  chain.push_back({directory.identity(), LastNameOf(path)});
  bool whole = !path.empty();
  for (int depth = 0; whole && depth < kDeepest; ++depth) {
    if (IsShareRoot(path)) break;
    path = ParentOf(path);
    if (path.empty()) break;
    OpenEntry parent(path);
    if (!parent.valid() || !parent.is_directory()) {
      whole = false;
      break;
    }
    chain.push_back({parent.identity(), LastNameOf(path)});
  }
  if (!whole) holders->whole = false;
  holders->chains.push_back(std::move(chain));
}

// The directory `path` names, or the nearest one above it that exists, with its parents.
void AddNearestDirectory(std::wstring path, OutputHolders* holders) {
  TakeNearestDirectory(std::move(path), ParentOf, [holders](const std::wstring& at) {
    OpenEntry entry(at);
    if (!entry.valid() || !entry.is_directory()) return false;
    AddChain(entry, holders);
    return true;
  });
}

}  // namespace

OutputHolders HoldersOfOutput(const std::string& path) {
  OutputHolders holders;
  std::wstring wide = win32::Utf8ToWide(TerminalToUtf8(path));
  if (wide.empty()) return holders;
  // The full path as Windows makes it ("..", ".", "/" and the current directory resolved),
  // except for the long path form, which Windows takes as it stands.
  if (!wide.starts_with(L"\\\\?\\")) {
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    n = n == 0 ? 0 : GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) return holders;
    full.resize(n);
    wide = std::move(full);
  }
  AddNearestDirectory(wide, &holders);
  // A file that exists, reached through whatever links: where it really lies.
  OpenEntry file(wide);
  if (file.valid() && !file.is_directory()) {
    std::wstring final_path = file.FinalPath();
    if (final_path.empty()) {
      holders.whole = false;
    } else {
      AddNearestDirectory(ParentOf(final_path), &holders);
    }
  }
  return holders;
}

std::string OutputPathFromUtf8(std::string_view utf8) { return std::string(utf8); }

}  // namespace lumwick
