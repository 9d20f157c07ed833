#include "platform/win32/wine_host.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "platform/win32/long_path.h"

namespace lumwick::win32 {

namespace {

// "\ooo" (three octal digits) stands for the byte of that value: spaces, tabs, line ends and
// backslashes in a mount point are written so.
std::string Decoded(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t at) {
      return at < field.size() && field[at] >= '0' && field[at] <= '7';
    };
    if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

std::vector<std::string_view> FieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t end = std::min(line.find(' '), line.size());
    if (end > 0) fields.push_back(line.substr(0, end));
    line.remove_prefix(std::min(end + 1, line.size()));
  }
  return fields;
}

// Whether `path` is `point` or lies below it.
bool AtOrBelow(std::string_view path, std::string_view point) {
  if (point == "/") return path.starts_with('/');
  return path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
}

std::string ReadWhole(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[16 * 1024];
  DWORD got = 0;
  // The kernel writes the table as it is read: it tells no size beforehand.
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

std::wstring WideOf(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    wide.data(), static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return wide;
}

// The Linux path Wine takes a Windows path for, without a "/" at its end (but "/" itself);
// empty when it has none. It follows the drive's own link, never resolving it.
std::string UnixNameOf(const std::wstring& path) {
  using UnixName = char* (*)(const wchar_t*);
  static const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return {};
  char* name = unix_name(path.c_str());
  if (name == nullptr) return {};
  std::string text = name;
  HeapFree(GetProcessHeap(), 0, name);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// "\\?\D:\" of a final path on drive D:; empty for another form.
std::wstring DriveRootOf(const std::wstring& path) {
  const bool drive =
      path.size() >= 7 && path.starts_with(L"\\\\?\\") && path[5] == L':' && path[6] == L'\\';
  return drive ? path.substr(0, 7) : std::wstring();
}

// The Linux path of a folder's final path, with every link resolved; empty when it cannot be
// told so. Below its drive's root a final path has every link resolved, and Wine's own
// "\\?\unix\" names are Linux paths themselves; but a drive's root may be a link anywhere
// (C: to the prefix's drive_c, a USB drive at D:), which Wine follows without telling where
// it leads.
std::string ResolvedUnixNameOf(const std::wstring& folder) {
  if (folder.starts_with(L"\\\\?\\unix\\")) return UnixNameOf(folder);
  if (DriveRootOf(folder).empty() || UnixNameOf(DriveRootOf(folder)) != "/") return {};
  return UnixNameOf(folder);
}

HANDLE OpenFolder(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The final path of the folder at a Linux path, as Wine names it; empty when it cannot be
// opened. Wine takes "\\?\unix" and a Linux path, "/" between its names, as they stand:
// ".." is then the folder's parent on the disk, not in the name.
std::wstring WineNameOf(const std::string& unix_path) {
  HANDLE handle = OpenFolder(L"\\\\?\\unix" + WideOf(unix_path));
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::wstring name = FinalPathOf(handle);
  CloseHandle(handle);
  return name;
}

// The kind of file system below the folder `folder` (a final path), of those in `mounts`.
std::string TypeBelow(const std::vector<Mount>& mounts, const std::wstring& folder, int depth) {
  const std::string unix_name = ResolvedUnixNameOf(folder);
  if (!unix_name.empty()) return MountTypeOf(mounts, unix_name);
  // A mount at or below the drive's root: Wine names its point below that root. The longest
  // first, and of those on one point the last listed; automounts are passed by, since opening
  // their point would mount what they stand for.
  std::vector<const Mount*> by_length;
  for (auto mount = mounts.rbegin(); mount != mounts.rend(); ++mount) {
    if (mount->type != "autofs") by_length.push_back(&*mount);
  }
  std::stable_sort(by_length.begin(), by_length.end(), [](const Mount* a, const Mount* b) {
    return a->point.size() > b->point.size();
  });
  for (const Mount* mount : by_length) {
    const std::wstring named = WineNameOf(mount->point);
    if (!named.empty() && folder.starts_with(named)) return mount->type;
  }
  // Else the drive's root is no mount point, and lies on the mount that holds its parent.
  const std::wstring root = DriveRootOf(folder);
  const std::string root_unix_name = root.empty() ? std::string() : UnixNameOf(root);
  if (root_unix_name.empty() || depth == 0) return {};
  const std::wstring parent = WineNameOf(root_unix_name + "/..");
  if (parent.empty() || parent == folder) return {};
  return TypeBelow(mounts, parent, depth - 1);
}

}  // namespace

bool RunsUnderWine() {
  static const bool wine = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

std::vector<Mount> MountsIn(std::string_view table) {
  std::vector<Mount> mounts;
  while (!table.empty()) {
    const std::size_t end = std::min(table.find('\n'), table.size());
    const std::vector<std::string_view> fields = FieldsOf(table.substr(0, end));
    table.remove_prefix(std::min(end + 1, table.size()));
    // ID, parent ID, device, root, mount point, options, optional fields, "-", type, ...
    const auto dash = std::find(fields.begin() + std::min<std::ptrdiff_t>(6, fields.size()),
                                fields.end(), std::string_view("-"));
    if (dash == fields.end() || dash + 1 == fields.end() || !fields[4].starts_with('/')) continue;
    mounts.push_back({Decoded(fields[4]), Decoded(*(dash + 1))});
  }
  return mounts;
}

std::string MountTypeOf(const std::vector<Mount>& mounts, std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const Mount* holder = nullptr;
  for (const Mount& mount : mounts) {
    if (AtOrBelow(path, mount.point) &&
        (holder == nullptr || mount.point.size() >= holder->point.size())) {
      holder = &mount;
    }
  }
  return holder != nullptr ? holder->type : std::string();
}

std::string WineFileSystemTypeOf(const std::wstring& folder) {
  if (folder.empty()) return {};
  const std::vector<Mount> mounts = MountsIn(ReadWhole(L"\\\\?\\unix\\proc\\self\\mountinfo"));
  if (mounts.empty()) return {};
  // A drive's root below another drive's, that below a third: a few steps at most.
  return TypeBelow(mounts, folder, 4);
}

}  // namespace lumwick::win32
