#pragma once

// The settings file, beside the executable or in the user's settings folder, which keeps the game
// directory from one start of the program to the next.

#include <span>
#include <string>
#include <string_view>

namespace lumwick {

class Platform;

inline constexpr char kGameDirSection[] = "dir";
inline constexpr char kGameDirKey[] = "bm98dir";

// The folders where a system keeps the programs installed for all its users (by a package
// or by an administrator): no user's settings belong there, whoever runs the program.
inline constexpr std::string_view kSystemProgramFolders[] = {"/usr", "/bin",   "/sbin",
                                                             "/lib", "/lib64", "/opt"};

// The executable's full path, lowercased, with its extension replaced by ".ini" (or ".ini"
// appended when its file name has none): the settings live beside the program, as on
// Windows, wherever it was unpacked or built. A program inside one of `system_folders` (its
// path as the system has it, before lowercasing) keeps the same file name in the user's
// settings folder instead, where the platform has one.
std::string SettingsPath(const Platform& platform,
                         std::span<const std::string_view> system_folders = kSystemProgramFolders);

// A profile file on a path. It keeps nothing but the path: every read and every write goes
// to the file.
class SettingsFile {
 public:
  SettingsFile(Platform& platform, std::string path);

  const std::string& path() const { return path_; }

  // The value of `key` in `section`, cut to 2,047 bytes; `default_value` when the file, the
  // section or the key is missing, or the file cannot be read.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;

  // Sets `key` in `section` to `value`, creating the file, the section and the key where
  // missing and keeping every other line (a file in UTF-16 stays in UTF-16). The file is
  // replaced in one step, so it is never left half-written. Raises
  // RunError("<path> に書き込めません") when that fails, and also when the value holds a line
  // break, which a profile file cannot keep, or bytes a UTF-16 file cannot hold: storing
  // part of a path, or another one, would name another folder.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

 private:
  Platform& platform_;
  std::string path_;
};

}  // namespace lumwick
