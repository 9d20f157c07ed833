#pragma once

// The errors that end a run. Messages are byte strings in the ANSI code page.

#include <stdexcept>
#include <string>

namespace lumwick {

class TextServices;

class RunError : public std::runtime_error {
 public:
  explicit RunError(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }

  // The real path of the file the error is about, when it is about one, for people (as
  // RefusedRename's paths); shown beside the message where there is room for it.
  const std::string& path() const { return path_; }
  void set_path(std::string path) { path_ = std::move(path); }

 private:
  std::string path_;
};

// A failed file step, with the system's error code; the message is chosen by the code.
class IoError : public RunError {
 public:
  IoError(const TextServices& services, int code);
  int code() const { return code_; }

 private:
  int code_;
};

// A file that cannot be opened as a whole.
class OpenError : public RunError {
 public:
  OpenError(const TextServices& services, const std::string& path);
};

// A silent end: never shown.
class SilentAbort : public RunError {
 public:
  SilentAbort() : RunError("") {}
};

// The message of IoError for a code, in UTF-8.
std::string InOutMessageUtf8(int code);

}  // namespace lumwick
