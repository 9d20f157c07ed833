#include "app/settings.h"

#include <optional>

#include "app/profile_file.h"
#include "platform/platform.h"
#include "run/errors.h"
#include "run/file_ext.h"
#include "run/messages.h"

namespace lumwick {

namespace {

// Windows error codes that mean the file is not there yet: the write then starts afresh.
bool IsMissing(int error) { return error == kErrorFileNotFound || error == kErrorPathNotFound; }

// A file in UTF-16 holds the platform's texts converted.
ProfileCodePage CodePageOf(const Platform& platform) {
  return {[&platform](std::string_view text) { return platform.ToUtf8(text); },
          [&platform](std::string_view utf8) { return platform.FromUtf8(utf8); }};
}

// Whether `path` lies below one of `folders`, each a whole folder's name ("/usr2/x" is not
// below "/usr").
bool InAnyFolder(std::string_view path, std::span<const std::string_view> folders) {
  for (std::string_view folder : folders) {
    if (path.size() > folder.size() && path.starts_with(folder) &&
        (path[folder.size()] == '/' || path[folder.size()] == '\\')) {
      return true;
    }
  }
  return false;
}

// Where the file name of `path` begins: after the last "/" or the platform's own separator (a
// Windows path may hold both), so that a dot in a folder's name is no extension and the name
// alone goes to the user's folder; 0 when there is none. "/" is never the second byte of a
// double-byte character, but "\\" may be.
std::size_t FileNameStart(const Platform& platform, std::string_view path) {
  const char separator = platform.PathSeparator();
  for (std::size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '/') return i;
    if (c != separator) continue;
    if (IsTrailByte(platform.code_page(), path, i - 1)) {
      --i;  // step over the whole double-byte character
      continue;
    }
    return i;
  }
  return 0;
}

}  // namespace

std::string SettingsPath(const Platform& platform,
                         std::span<const std::string_view> system_folders) {
  const std::string executable = platform.ExecutablePath();
  std::string path = platform.Lowercase(executable);
  std::size_t name_start = FileNameStart(platform, path);
  std::string name =
      ReplaceExtension(platform.code_page(), std::string_view(path).substr(name_start), ".ini");
  if (InAnyFolder(executable, system_folders)) {
    // Asked only here: the platform makes the folder when it is missing.
    std::string folder = platform.UserSettingsFolder();
    if (!folder.empty()) return folder + platform.PathSeparator() + name;
  }
  return path.substr(0, name_start) + name;
}

SettingsFile::SettingsFile(Platform& platform, std::string path)
    : platform_(platform), path_(std::move(path)) {}

std::string SettingsFile::ReadString(std::string_view section, std::string_view key,
                                     std::string_view default_value) const {
  FileBytes file = platform_.ReadWholeFile(path_);
  if (file.error != 0) return std::string(default_value);
  std::optional<std::string> value =
      ReadProfileString(file.bytes, section, key, CodePageOf(platform_));
  return value ? *value : std::string(default_value);
}

void SettingsFile::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  auto failed = [this] {
    return RunError(path_ + platform_.FromUtf8(messages::kCannotWriteAfter));
  };
  if (!CanWriteProfileString(section, key, value)) throw failed();
  FileBytes file = platform_.ReadWholeFile(path_);
  // A file that exists but cannot be read is not overwritten: its other lines would be lost.
  if (file.error != 0 && !IsMissing(file.error)) throw failed();
  const ProfileCodePage code_page = CodePageOf(platform_);
  std::string bytes = WriteProfileString(file.error == 0 ? file.bytes : std::string(), section, key,
                                         value, platform_.TextLineEnd(), code_page);
  // A file in UTF-16 may not hold the value as it is (bytes that are no text of the code
  // page): storing something else would name another folder.
  if (ReadProfileString(bytes, section, key, code_page) != value.substr(0, kProfileValueMax)) {
    throw failed();
  }
  if (platform_.WriteWholeFile(path_, bytes) != 0) throw failed();
}

}  // namespace lumwick
