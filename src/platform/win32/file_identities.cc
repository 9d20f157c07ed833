/*
 * Lists one directory through a single handle, a buffer of entries at a time, and turns the entry
 * of each plain file into a FileIdentity keyed by its name. The volume's serial number is read
 * once beforehand and shared by them all; without it the result stays empty.
 */
#include "platform/win32/file_identities.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace lumwick::win32 {

namespace {

// Windows counts time in 100 ns steps from 1601; the run's clock counts nanoseconds from 1970.
int64_t UnixNanoseconds(const LARGE_INTEGER& time) {
  constexpr int64_t kFrom1601To1970 = 116444736000000000;
  // The shift comes before the scaling because the constant counts 100 ns steps:
  // 116444736000000010 leaves 10 steps, so 1000 ns after 1970 began.
  return (time.QuadPart - kFrom1601To1970) * 100;
}

}  // namespace

std::unordered_map<std::wstring, FileIdentity> ListFileIdentities(const std::wstring& directory) {
  std::unordered_map<std::wstring, FileIdentity> identities;
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE handle = CreateFileW(directory.c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return identities;
  BY_HANDLE_FILE_INFORMATION volume;
  if (GetFileInformationByHandle(handle, &volume)) {
    // Entries are aligned to 8 bytes within the buffer.
    std::vector<LONGLONG> buffer(64 * 1024 / sizeof(LONGLONG));
    const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    // The first call starts the listing and later ones continue it; the end of the directory shows
    // as a failed call.
    while (GetFileInformationByHandleEx(handle, kind, buffer.data(), size)) {
      kind = FileIdBothDirectoryInfo;
      const char* at = reinterpret_cast<const char*>(buffer.data());
      for (;;) {
        const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
        const DWORD attributes = info->FileAttributes;
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
          // The name has no terminator and its length is in bytes: 10 bytes make 5 characters.
          std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
          identities[std::move(name)] = FileIdentity{
              volume.dwVolumeSerialNumber, static_cast<uint64_t>(info->FileId.QuadPart),
              static_cast<uint64_t>(info->EndOfFile.QuadPart), UnixNanoseconds(info->LastWriteTime),
              UnixNanoseconds(info->ChangeTime)};
        }
        if (info->NextEntryOffset == 0) break;
        at += info->NextEntryOffset;
      }
    }
  }
  CloseHandle(handle);
  return identities;
}

}  // namespace lumwick::win32
