#include "platform/win32/win32_directory.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win32/file_identities.h"
#include "platform/win32/long_path.h"
#include "platform/win32/win32_handle.h"
#include "platform/win32/wine_host.h"

namespace lumwick::win32 {

namespace {

std::wstring Join(const std::wstring& directory, std::wstring_view name) {
  std::wstring path = directory;
  if (!path.ends_with(L'\\')) path += L'\\';
  path += name;
  return path;
}

// The listed name kept in a DirEntry's key: its UTF-16 units as bytes.
// The name in the file system's own letter case folding (that of CompareStringOrdinal
// ignoring case): equal for two names exactly when they differ in letter case only.
std::wstring FoldOf(std::wstring_view name) {
  std::wstring folded(name);
  int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(),
                        static_cast<int>(name.size()), folded.data(),
                        static_cast<int>(folded.size()), nullptr, nullptr, 0);
  if (n != static_cast<int>(name.size())) return std::wstring(name);
  return folded;
}

std::string KeyOf(std::wstring_view name) {
  return std::string(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(wchar_t));
}

std::wstring NameOf(std::string_view key) {
  return std::wstring(reinterpret_cast<const wchar_t*>(key.data()), key.size() / sizeof(wchar_t));
}

// The system's words for an error code, in UTF-8.
std::string ErrorWords(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring words = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : L"";
  if (buffer != nullptr) LocalFree(buffer);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  std::string text = WideToUtf8(words);
  return (text.empty() ? "error" : text) + " (" + std::to_string(code) + ")";
}

// A directory opened for its attributes only: one that someone else holds open can still be
// identified. Links and junctions are followed.
HANDLE OpenDirectoryItself(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<DirectoryIdentity> DirectoryIdentityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return DirectoryIdentity{info.dwVolumeSerialNumber,
                           (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// An entry itself, never what a link or junction of that name points to.
HANDLE OpenEntryItself(const std::wstring& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The name the file system itself takes a full path by, which a rename by handle wants:
// "\\?\C:\..." (the form every path here has) becomes "\??\C:\...".
std::wstring NtPathOf(const std::wstring& path) {
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) {
    return L"\\??\\" + path.substr(4);
  }
  return L"\\??\\" + path;
}

// Renames the open entry to the full path `to` within its directory, never replacing an
// entry: 0, or the error code. Through the handle, a link is renamed itself (MoveFileExW on
// its path renames what it points to under Wine).
DWORD RenameOpenEntry(HANDLE entry, const std::wstring& to) {
  const std::wstring name = NtPathOf(to);
  const std::size_t size =
      offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(wchar_t);
  std::vector<char> buffer(size, '\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  if (!SetFileInformationByHandle(entry, FileRenameInfo, info, static_cast<DWORD>(size))) {
    return GetLastError();
  }
  return 0;
}

// The name as the directory stores it, whatever letter case `path` gives it; empty when there
// is none.
std::wstring StoredNameOf(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE find =
      FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return {};
  FindClose(find);
  return data.cFileName;
}

// How many names the open file has; 0 when it cannot be told.
DWORD NamesOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(file, &info) ? info.nNumberOfLinks : 0;
}

// Whether the entry at `path` is the open file itself: the same volume and file index.
// Whether an open entry is a file (no directory, no link) of no bytes and one name.
bool IsEmptyOpenFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
         info.nFileSizeHigh == 0 && info.nFileSizeLow == 0 && info.nNumberOfLinks <= 1;
}

bool IsOpenFile(HANDLE file, const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION mine, other;
  Handle handle(OpenEntryItself(path, FILE_READ_ATTRIBUTES));
  return handle.valid() && GetFileInformationByHandle(file, &mine) &&
         GetFileInformationByHandle(handle.get(), &other) &&
         mine.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         mine.nFileIndexHigh == other.nFileIndexHigh && mine.nFileIndexLow == other.nFileIndexLow;
}

// Whether `name` in `directory` is a second name of the file of the open entry `entry_name`
// (the same volume and file index, a file of more than one name), which can go without
// losing the file.
bool IsSecondNameOf(HANDLE entry, std::wstring_view entry_name, const std::wstring& directory,
                    std::wstring_view name) {
  // The entry's own name in other letter case is the entry itself to the file system.
  if (CompareStringOrdinal(name.data(), static_cast<int>(name.size()), entry_name.data(),
                           static_cast<int>(entry_name.size()), TRUE) == CSTR_EQUAL) {
    return false;
  }
  return NamesOf(entry) > 1 && IsOpenFile(entry, Join(directory, name));
}

// The path of an open file or directory below the root of its volume, as the system knows it
// (GetFinalPathNameByHandleW fails beyond 260 characters under Wine); empty when it cannot
// say.
std::wstring NameInVolumeOf(HANDLE handle) {
  std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 1024 * sizeof(wchar_t));
  for (;;) {
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    if (GetFileInformationByHandleEx(handle, FileNameInfo, info,
                                     static_cast<DWORD>(buffer.size()))) {
      return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
    }
    if (GetLastError() != ERROR_MORE_DATA || buffer.size() > 0x40000) return {};
    buffer.resize(buffer.size() * 4);
  }
}

// Whether `path` lies in `directory` (both as FinalPathOf gives them), letter case aside.
bool LiesIn(const std::wstring& path, const std::wstring& directory) {
  return !directory.empty() && path.size() >= directory.size() &&
         CompareStringOrdinal(path.data(), static_cast<int>(directory.size()), directory.data(),
                              static_cast<int>(directory.size()), TRUE) == CSTR_EQUAL;
}

// Far more than a copy from the system's cache takes, and less than a disk, even a fast
// SSD, takes to answer through the storage stack.
constexpr long long kDeviceReadMicroseconds = 40;

long long Frequency() {
  static const long long frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return frequency;
}

class Win32InputFile : public InputFile {
 public:
  explicit Win32InputFile(HANDLE handle) : handle_(handle) {}

  ReadResult Read(char* buffer, std::size_t size) override {
    DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    // Windows cannot be asked whether bytes are in memory: the first read of a file is
    // timed instead, and one that takes as long as a device does has waited for it.
    const bool first = !read_;
    read_ = true;
    LARGE_INTEGER start{}, end{};
    if (first) QueryPerformanceCounter(&start);
    if (!ReadFile(handle_.get(), buffer, want, &got, nullptr)) return {0, LastError()};
    bool waited = false;
    if (first) {
      QueryPerformanceCounter(&end);
      waited = (end.QuadPart - start.QuadPart) * 1'000'000 >= kDeviceReadMicroseconds * Frequency();
    }
    return {got, 0, waited};
  }

 private:
  Handle handle_;
  bool read_ = false;
};

// What the system tells of a directory: `handle` is the directory itself, opened for its
// attributes, or invalid when the path alone is at hand.
class Win32DirectoryFacts : public DirectoryFacts {
 public:
  Win32DirectoryFacts(std::wstring path, HANDLE handle, std::optional<DirectoryIdentity> identity)
      : path_(std::move(path)), handle_(handle), identity_(identity) {}

  std::optional<DirectoryIdentity> Identity() const override { return identity_; }

  // As FinalPathOf gives it, its UTF-16 units as bytes.
  std::string RealPath() const override {
    if (handle_ != INVALID_HANDLE_VALUE) return KeyOf(FinalPathOf(handle_));
    Handle handle(OpenDirectoryItself(path_));
    return handle.valid() ? KeyOf(FinalPathOf(handle.get())) : std::string();
  }

  bool PathLiesIn(const std::string& path, const std::string& directory) const override {
    return LiesIn(NameOf(path), NameOf(directory));
  }

  // The volume's file system name ("NTFS", "FAT32", "exFAT", ...), in UTF-8. Under Wine,
  // which names every volume "NTFS", the Linux file system's kind ("ext4", "fuseblk", ...).
  std::string FileSystemType() const override {
    Handle own(handle_ == INVALID_HANDLE_VALUE ? OpenDirectoryItself(path_) : INVALID_HANDLE_VALUE);
    HANDLE handle = handle_ == INVALID_HANDLE_VALUE ? own.get() : handle_;
    if (handle == INVALID_HANDLE_VALUE) return {};
    if (RunsUnderWine()) return WineFileSystemTypeOf(FinalPathOf(handle));
    wchar_t name[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, name,
                                       MAX_PATH + 1)) {
      return {};
    }
    return WideToUtf8(name);
  }

 private:
  std::wstring path_;
  HANDLE handle_;
  std::optional<DirectoryIdentity> identity_;
};

class Win32Directory : public Directory {
 public:
  // Null when the directory cannot be listed.
  static std::unique_ptr<Win32Directory> Open(const WideText& text, std::wstring path,
                                              std::optional<DirectoryIdentity> id) {
    WIN32_FIND_DATAW first;
    HANDLE find = FindFirstFileExW(Join(path, L"*").c_str(), FindExInfoBasic, &first,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<Win32Directory>(
        new Win32Directory(text, std::move(path), find, first, id));
  }

  ~Win32Directory() override { FindClose(find_); }

  bool Next(DirEntry* entry) override {
    if (!have_pending_) {
      if (!FindNextFileW(find_, &pending_)) return false;
    }
    have_pending_ = false;
    std::wstring_view name = pending_.cFileName;
    Name(entry, name);
    entry->kind = KindOf(pending_, name);
    entry->is_link = (pending_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return true;
  }

  const DirectoryFacts& Facts() const override { return facts_; }

  SubdirectoryResult EnterSubdirectory(const DirEntry& entry,
                                       const SubdirectoryCheck& check) override {
    std::wstring path = Join(path_, NameOf(entry.key));
    Handle handle(OpenDirectoryItself(path));
    if (!handle.valid()) return {nullptr, LastError()};
    const std::optional<DirectoryIdentity> id = DirectoryIdentityOf(handle.get());
    if (!check(Win32DirectoryFacts(path, handle.get(), id))) return {nullptr, 0};
    std::unique_ptr<Directory> directory = Open(text_, std::move(path), id);
    if (!directory) return {nullptr, LastError()};
    return {std::move(directory), 0};
  }

  OpenResult OpenFile(const DirEntry& entry) override {
    HANDLE handle = OpenForReading(Join(path_, NameOf(entry.key)));
    if (handle == INVALID_HANDLE_VALUE) return {nullptr, LastError()};
    return {std::make_unique<Win32InputFile>(handle), 0};
  }

  // Windows' file systems match names without regard to letter case, so a name taken in any
  // letter case is taken for the file system itself.
  RenameResult Rename(DirEntry* entry, const std::string& target_key) override {
    const std::wstring target = NameOf(target_key);
    const std::wstring old_path = Join(path_, NameOf(entry->key));
    Handle handle(OpenEntryItself(old_path, DELETE | FILE_READ_ATTRIBUTES));
    if (std::string reason = WhyNotItself(handle, *entry); !reason.empty()) return {false, reason};
    DWORD error = RenameOpenEntry(handle.get(), Join(path_, target));
    // Wine takes a rename onto another name of the same file for made and leaves both names,
    // where Windows finds the name taken.
    if (error == 0 && NamesOf(handle.get()) > 1 && IsOpenFile(handle.get(), old_path)) {
      error = ERROR_ALREADY_EXISTS;
    }
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      return {false, kReasonNameTakenLetterCaseAside};
    }
    if (error != 0) return {false, ErrorWords(error)};
    // A change of letter case alone, which Wine takes for made while it keeps the old name.
    const std::wstring old_name = NameOf(entry->key);
    if (target != old_name && FoldOf(target) == FoldOf(old_name) &&
        StoredNameOf(Join(path_, target)) != target) {
      return {false, kReasonLetterCaseKept};
    }
    Name(entry, target);
    return {true, {}};
  }

  RenameResult RemoveName(DirEntry* entry, const std::string& second_key) override {
    const std::wstring second_name = NameOf(second_key);
    Handle handle(OpenEntryItself(Join(path_, NameOf(entry->key)), DELETE | FILE_READ_ATTRIBUTES));
    if (std::string reason = WhyNotItself(handle, *entry); !reason.empty()) return {false, reason};
    if (!IsSecondNameOf(handle.get(), NameOf(entry->key), path_, second_name)) {
      return {false, kReasonNameTakenLetterCaseAside};
    }
    FILE_DISPOSITION_INFO remove = {TRUE};
    if (!SetFileInformationByHandle(handle.get(), FileDispositionInfo, &remove, sizeof remove)) {
      return {false, ErrorWords(GetLastError())};
    }
    Name(entry, second_name);
    return {true, {}};
  }

  bool IsEmptyFile(const std::string& key) override {
    Handle handle(OpenEntryItself(Join(path_, NameOf(key)), FILE_READ_ATTRIBUTES));
    return handle.valid() && IsEmptyOpenFile(handle.get());
  }

  RenameResult RemoveEmptyFile(const std::string& key) override {
    Handle handle(OpenEntryItself(Join(path_, NameOf(key)), DELETE | FILE_READ_ATTRIBUTES));
    if (!handle.valid()) return {false, ErrorWords(GetLastError())};
    if (!IsEmptyOpenFile(handle.get())) return {false, kReasonNotEmpty};
    FILE_DISPOSITION_INFO remove = {TRUE};
    if (!SetFileInformationByHandle(handle.get(), FileDispositionInfo, &remove, sizeof remove)) {
      return {false, ErrorWords(GetLastError())};
    }
    return {true, {}};
  }

  // From one listing of the directory, made at the first question: opening each chart to
  // learn its identity would cost what the level cache saves.
  std::optional<FileIdentity> IdentityOf(const DirEntry& entry) override {
    if (!identities_) identities_ = ListFileIdentities(path_);
    auto found = identities_->find(NameOf(entry.key));
    if (found == identities_->end()) return std::nullopt;
    return found->second;
  }

  void ForEachName(const std::function<void(std::string_view key)>& name) override {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(Join(path_, L"*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
      std::wstring_view listed = data.cFileName;
      if (listed != L"." && listed != L"..") name(KeyOf(listed));
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }

  std::string NameFold(std::string_view key) const override { return KeyOf(FoldOf(NameOf(key))); }

  // The file system's own comparison: the fold only narrows the search.
  bool SameName(const std::string& key, const std::string& other) const override {
    const std::wstring a = NameOf(key), b = NameOf(other);
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
  }

  bool IsSecondName(const DirEntry& entry, const std::string& key) override {
    Handle handle(OpenEntryItself(Join(path_, NameOf(entry.key)), FILE_READ_ATTRIBUTES));
    return handle.valid() && IsSecondNameOf(handle.get(), NameOf(entry.key), path_, NameOf(key));
  }

  std::string RealNameOf(const std::string& key) const override {
    const std::wstring name = NameOf(key);
    std::string text;
    return text_.Encode(name, &text) ? std::string() : WideToUtf8(name);
  }

  std::string TextOf(const std::string& key) const override {
    std::string text;
    text_.Encode(NameOf(key), &text);
    return text;
  }

 private:
  Win32Directory(const WideText& text, std::wstring path, HANDLE find,
                 const WIN32_FIND_DATAW& first, std::optional<DirectoryIdentity> id)
      : text_(text),
        path_(std::move(path)),
        find_(find),
        pending_(first),
        facts_(path_, INVALID_HANDLE_VALUE, id) {}

  // Whether the handle opened for the entry `name` holds the entry itself. Wine opens what a
  // symbolic link points to even when asked for the link itself (and shows no link in the
  // listing): a rename through that handle would rename the file it points to.
  bool IsEntryItself(HANDLE handle, std::wstring_view name) {
    if (!directory_name_) {
      Handle directory(OpenDirectoryItself(path_));
      directory_name_ = directory.valid() ? NameInVolumeOf(directory.get()) : std::wstring();
      if (!directory_name_->empty() && !directory_name_->ends_with(L'\\'))
        *directory_name_ += L'\\';
    }
    std::wstring expected = *directory_name_ + std::wstring(name);
    std::wstring found = NameInVolumeOf(handle);
    // Where the system cannot tell, the rename goes ahead as asked.
    return directory_name_->empty() || found.empty() ||
           CompareStringOrdinal(found.data(), static_cast<int>(found.size()), expected.data(),
                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
  }

  // Why the handle opened for a change of the entry's names cannot make it: it is not open,
  // or it holds what a symbolic link points to instead of the link. Empty when it can.
  std::string WhyNotItself(const Handle& handle, const DirEntry& entry) {
    if (!handle.valid()) return ErrorWords(GetLastError());
    if (!IsEntryItself(handle.get(), NameOf(entry.key))) {
      return kReasonLinkItself;
    }
    return {};
  }

  // Gives the entry the name `name` (its key) and what the run sees of it.
  void Name(DirEntry* entry, std::wstring_view name) const {
    entry->key = KeyOf(name);
    const bool lossy = !text_.Encode(name, &entry->name);
    entry->form = lossy ? NameForm::kLossy : NameForm::kExact;
    entry->real_name = lossy ? WideToUtf8(name) : std::string();
  }

  // Windows decodes every name: none is kept as bytes.
  std::string KeyFor(std::string_view text, NameForm) const override {
    return KeyOf(text_.Decode(text));
  }

  std::string LowercaseKey(const std::string& key) const override {
    return KeyOf(text_.LowercaseWide(NameOf(key)));
  }

  std::size_t ExtensionAt(const std::string& key) const override {
    std::size_t dot = NameOf(key).rfind(L'.');
    return dot == std::wstring::npos ? key.size() : dot * sizeof(wchar_t);
  }

  EntryKind KindOf(const WIN32_FIND_DATAW& data, std::wstring_view name) const {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kDirectory;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::kOther;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // A link to a file counts as what it points to; a dangling one as neither.
      Handle target(CreateFileW(Join(path_, name).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
      BY_HANDLE_FILE_INFORMATION info;
      if (!target.valid() || !GetFileInformationByHandle(target.get(), &info)) {
        return EntryKind::kOther;
      }
      return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kDirectory
                                                                     : EntryKind::kFile;
    }
    return EntryKind::kFile;
  }

  const WideText& text_;
  std::wstring path_;
  HANDLE find_;
  WIN32_FIND_DATAW pending_;
  bool have_pending_ = true;
  Win32DirectoryFacts facts_;                   // the path's alone: no handle is kept open
  std::optional<std::wstring> directory_name_;  // as NameInVolumeOf gives it, once asked
  std::optional<std::unordered_map<std::wstring, FileIdentity>> identities_;  // see IdentityOf
};

}  // namespace

std::unique_ptr<Directory> OpenWin32Directory(const WideText& text, std::wstring path) {
  Handle handle(OpenDirectoryItself(path));
  std::optional<DirectoryIdentity> id;
  if (handle.valid()) id = DirectoryIdentityOf(handle.get());
  if (!id) return nullptr;
  return Win32Directory::Open(text, std::move(path), id);
}

}  // namespace lumwick::win32
