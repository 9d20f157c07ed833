#pragma once

// The errors that end a run. Messages are byte strings in the ANSI code page.

#include <stdexcept>
#include <string>

namespace lumwick {

class Platform;

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

// A failed file step, with the system's error code; the message is chosen by the code.
class EInOutError : public Exception {
 public:
  EInOutError(const Platform& platform, int code);
  int code() const { return code_; }

 private:
  int code_;
};

// A file that cannot be opened as a whole.
class EFOpenError : public Exception {
 public:
  EFOpenError(const Platform& platform, const std::string& path);
};

// A silent end: never shown.
class EAbort : public Exception {
 public:
  EAbort() : Exception("") {}
};

// The message of EInOutError for a code, in UTF-8.
std::string InOutMessageUtf8(int code);

}  // namespace lumwick
