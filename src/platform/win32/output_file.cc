/*
 * Opens an output path for writing in one of two ways. A device, or an existing entry that is not
 * a regular file, is written directly. Anything else but a directory, which is refused, goes to a
 * new temporary file beside the target, and two callbacks passed along with the stream either move
 * it over the target or delete it. A failure comes back as a null output with its message.
 */
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/stream_output.h"
#include "platform/system.h"
#include "platform/win32/wide_text.h"

namespace lumwick {

namespace {

namespace fs = std::filesystem;

std::string LastErrorText(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the fifth
  // argument, hence the cast and the LocalFree below.
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = n != 0 ? std::wstring(text, n) : L"error " + std::to_wstring(code);
  if (text != nullptr) LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n')) wide.pop_back();
  return win32::WideToUtf8(wide);
}

// CON, NUL, COM1 and the like: names of devices in any folder, with any extension.
bool IsDeviceName(const fs::path& path) {
  std::wstring stem = path.stem().wstring();
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  for (const wchar_t* name : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (stem == name) return true;
  }
  // "com1.txt" has the stem "COM1" and matches; "COM10" is too long and "COM0" is out of range.
  return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

fs::path WidePath(const std::string& terminal_path) {
  return fs::path(win32::Utf8ToWide(TerminalToUtf8(terminal_path)));
}

}  // namespace

OpenedOutputFile OpenOutputFile(const std::string& path) {
  // The path as the user gave it, reached through the wide functions.
  fs::path wide = WidePath(path);
  std::error_code error;
  fs::file_status status = fs::status(wide, error);
  if (fs::is_directory(status)) return {nullptr, LastErrorText(ERROR_ACCESS_DENIED)};
  if (IsDeviceName(wide) || wide.native().starts_with(L"\\\\.\\") ||
      (fs::exists(status) && !fs::is_regular_file(status))) {
    // Cleared first, so that a value left by an earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    auto stream = std::make_unique<std::ofstream>(wide, std::ios::binary | std::ios::trunc);
    if (!*stream) return {nullptr, errno != 0 ? std::strerror(errno) : "cannot be opened"};
    return {MakeDirectOutput(std::move(stream)), {}};
  }
  // Made absolute so that a later change of the current directory cannot redirect the move or the
  // delete.
  std::wstring target = fs::absolute(wide, error).native();
  if (error) target = wide.native();
  std::wstring temporary;
  std::unique_ptr<std::ofstream> stream;
  for (unsigned attempt = 0; attempt < 100 && !stream; ++attempt) {
    temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(attempt) + L".tmp";
    // CREATE_NEW: a name someone else holds is never taken over.
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // Only a taken name leads to the next attempt; an error such as a missing folder ends the
      // search at once.
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return {nullptr, LastErrorText(GetLastError())};
    }
    // The handle only claims the name. It shares nothing, so the stream could not open the file
    // while it stays open.
    CloseHandle(handle);
    errno = 0;
    stream =
        std::make_unique<std::ofstream>(fs::path(temporary), std::ios::binary | std::ios::trunc);
    if (!*stream) {
      DeleteFileW(temporary.c_str());
      return {nullptr, errno != 0 ? std::strerror(errno) : "cannot be opened"};
    }
  }
  if (!stream) return {nullptr, LastErrorText(ERROR_FILE_EXISTS)};
  // Captured by value, since the callbacks are used after these locals are gone; an empty result
  // means success.
  auto move_over = [temporary, target]() -> std::string {
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    return LastErrorText(GetLastError());
  };
  return {MakeReplacingOutput(std::move(stream), move_over,
                              [temporary] { DeleteFileW(temporary.c_str()); }),
          {}};
}

}  // namespace lumwick
