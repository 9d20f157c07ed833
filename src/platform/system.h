#pragma once

// What a program's main() takes from the system it runs on. The build links the one
// implementation that fits (posix/ or win32/); nothing above platform/ names either.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace lumwick {

// The platform of this system, in the code page its locale (or its settings) imply.
std::unique_ptr<Platform> MakeSystemPlatform();

// The same, as if the system's ANSI code page were `code_page_id`, with the collation of the
// user's locale when that locale implies this code page and of a locale that does otherwise.
// Null when the system cannot work in that code page.
std::unique_ptr<Platform> MakeSystemPlatform(int code_page_id);

// The code pages MakeSystemPlatform can work in, in ascending order.
std::vector<int> SupportedCodePages();

// Readies the process for a walk: the walk holds one open listing per level of depth, so the
// process may open as many files as the system lets it.
void PrepareProcess();

// The program's arguments, without its name, in the terminal's encoding.
std::vector<std::string> TerminalArguments(int argc, char** argv);

// Conversions between UTF-8 and the terminal's encoding. Bytes that do not convert are kept
// as they are.
std::string TerminalToUtf8(std::string_view bytes);
std::string Utf8ToTerminal(std::string_view utf8);

// Whether the process's standard error goes to a terminal (a person watching), not a file or
// a pipe.
bool StandardErrorIsTerminal();

// A file for a front end's output, created or emptied; null, with the reason in words
// (UTF-8), when it cannot be opened. `path` is in the terminal's encoding.
struct OutputFile {
  std::unique_ptr<std::ostream> stream;
  std::string error;
};
OutputFile OpenOutputFile(const std::string& path);

// While it lives, a request from outside to end the program (a termination signal, the
// console closing) calls `on_request` on a thread of its own, and the program is not ended
// by the system: the callback must hand the request to the program's own loop.
class EndRequests {
 public:
  explicit EndRequests(std::function<void()> on_request);
  ~EndRequests();
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lumwick
