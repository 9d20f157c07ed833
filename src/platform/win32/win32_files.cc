// The Windows platform's whole files: tests, reads and writes by path.

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/win32/win32_handle.h"
#include "platform/win32/win32_platform.h"

namespace lumwick::win32 {

namespace {

bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD want = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD wrote = 0;
    if (!WriteFile(handle, bytes.data(), want, &wrote, nullptr)) return false;
    bytes.remove_prefix(wrote);
  }
  return true;
}

}  // namespace

bool Win32Platform::DirectoryExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32Platform::FileTest(const std::string& path) {
  // M12: a file is whatever exists and is no directory, whatever its date.
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

FileBytes Win32Platform::ReadWholeFile(const std::string& path) {
  Handle handle(OpenForReading(WidePath(path)));
  if (!handle.valid()) return {{}, LastError()};
  FileBytes result;
  LARGE_INTEGER size;
  if (GetFileSizeEx(handle.get(), &size) && size.QuadPart > 0) {
    result.bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle.get(), buffer, sizeof buffer, &got, nullptr)) {
      return {{}, LastError()};
    }
    if (got == 0) break;
    result.bytes.append(buffer, got);
  }
  return result;
}

int Win32Platform::WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::wstring target = WidePath(path);
  // A read-only file is not replaced, as the profile functions would not write it.
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return kErrorAccessDenied;
  }
  // Write beside the file, then put the new file in its place in one step.
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring temporary;
  for (unsigned attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(attempt) + L".tmp";
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt > 100)) {
      return LastError();
    }
  }
  int error = 0;
  if (!WriteAll(handle, bytes) || !FlushFileBuffers(handle)) error = LastError();
  CloseHandle(handle);
  if (error == 0 && !MoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastError();
  }
  if (error != 0) DeleteFileW(temporary.c_str());
  return error;
}

}  // namespace lumwick::win32
