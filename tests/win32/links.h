#pragma once

// Links and junctions for the Windows tests, made as far as the system lets a test make them.

#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_tree.h"
#include "win32/wide.h"

namespace lumwick::testing {

enum class LinkMade { kNot, kByWindows, kOnTheLinuxSide };

// Makes `relative` in the tree a symbolic link to `target` (a path relative to the link's
// folder, "/" between its names; `directory` for a link to a folder). Wine's
// CreateSymbolicLinkW says yes and makes nothing: under Wine the link is made on the Linux
// side by ln, which Wine starts as it starts any program.
inline LinkMade MakeLink(const TempTree& tree, const std::string& target,
                         const std::string& relative, bool directory = false) {
  const std::wstring path = Wide(tree.Path(relative));
  std::wstring windows_target = Wide(target);
  for (wchar_t& c : windows_target) c = c == L'/' ? L'\\' : c;
  if (CreateSymbolicLinkW(path.c_str(), windows_target.c_str(),
                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                              (directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)) &&
      GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return LinkMade::kByWindows;
  }
  using UnixName = char* (*)(const wchar_t*);
  auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return LinkMade::kNot;
  char* name = unix_name(path.c_str());
  if (name == nullptr) return LinkMade::kNot;
  std::wstring command = L"ln -s \"" + Wide(target) + L"\" \"" + Wide(name) + L"\"";
  HeapFree(GetProcessHeap(), 0, name);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return LinkMade::kNot;
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  // A Linux program's handle cannot be waited for under Wine: wait for the link instead.
  for (int wait = 0; wait < 1000; ++wait) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      return LinkMade::kOnTheLinuxSide;
    Sleep(10);
  }
  return LinkMade::kNot;
}

// Makes `relative` in the tree a junction to the folder `target` (a full path); false where
// the system makes none (the folder made for it is removed again).
inline bool MakeJunction(const TempTree& tree, const std::string& target,
                         const std::string& relative) {
  const std::wstring path = Wide(tree.Path(relative));
  if (!CreateDirectoryW(path.c_str(), nullptr)) return false;
  const std::wstring substitute = L"\\??\\" + Wide(target);
  const std::wstring print = Wide(target);
  // The mount point's reparse data: tag, length, reserved, then the names' offsets and
  // lengths, then both names, each ended by a null.
  const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  std::vector<char> buffer(16 + names, '\0');
  auto put16 = [&](std::size_t at, std::size_t value) {
    const WORD word = static_cast<WORD>(value);
    std::memcpy(buffer.data() + at, &word, sizeof word);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, sizeof tag);
  put16(4, 8 + names);
  put16(8, 0);
  put16(10, substitute.size() * sizeof(wchar_t));
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));
  put16(14, print.size() * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
              (print.size() + 1) * sizeof(wchar_t));
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD returned = 0;
  const bool made =
      handle != INVALID_HANDLE_VALUE &&
      DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  if (!made) RemoveDirectoryW(path.c_str());
  return made;
}

}  // namespace lumwick::testing
