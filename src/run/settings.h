#pragma once

// The settings file beside the executable, which keeps the game directory from one start of
// the program to the next.

#include <string>
#include <string_view>

namespace lumwick {

class Platform;

inline constexpr char kGameDirSection[] = "dir";
inline constexpr char kGameDirKey[] = "bm98dir";

// The executable's full path, lowercased, with its extension replaced by ".ini" (or ".ini"
// appended when its file name has none). Where the platform keeps settings in a folder of the
// user's instead (the program lies where the user cannot write), that folder and the same
// file name.
std::string SettingsPath(const Platform& platform);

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
