#pragma once

// What a program's main() takes from the system it runs on. The build links the one
// implementation that fits (posix/ or win32/); nothing above platform/ names either.

#include <functional>
#include <memory>
#include <optional>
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

// The program's arguments, without its name, as the terminal gives them: in the locale's
// character set on POSIX; on Windows, whose command line is wide text, in UTF-8, which holds
// every character of it, so that the code page the run chooses gets them all unchanged.
std::vector<std::string> TerminalArguments(int argc, char** argv);

// An argument (or other text the terminal gave) as UTF-8, and UTF-8 as text for the terminal
// (its encoding; on Windows the ANSI code page). Bytes that do not convert are kept as they
// are.
std::string TerminalToUtf8(std::string_view bytes);
std::string Utf8ToTerminal(std::string_view utf8);

// An argument in the platform's code page, as the run takes it; nullopt when a character of
// it has no form there: it is never replaced by "?" or a look-alike ("１２" by "12"), which
// would be another path or level. Bytes that are no character of the terminal's encoding
// (a name in another encoding) are kept as they are.
std::optional<std::string> ArgumentInCodePage(const TextServices& texts, std::string_view arg);

// Which bytes of the terminal's encoding lead a double-byte character, for cutting its text
// into characters: the double-byte code page (932, 936, 949, 950) that the encoding is or
// extends, else a code page without lead bytes (UTF-8, and every encoding whose characters
// hold no byte below 0x80 but their own).
CodePage TerminalCodePage();

// While it lives, text for the terminal (Utf8ToTerminal, TerminalCodePage, and the standard
// streams PrepareStandardStreams sets up) is for a run in code page `code_page_id`. On
// Windows, where that text is in the ANSI code page, a run in another code page (the command
// line's --code-page) writes to files and pipes in the run's own code page, which holds
// every name the run could read, as on a system of that code page, and gives a console wide
// text as ever. On POSIX the terminal's encoding is the locale's, whatever code page the
// run works in, and nothing changes. Made and ended on one thread, the standard streams
// flushed before it ends; another one made meanwhile must end first.
class TerminalForCodePage {
 public:
  explicit TerminalForCodePage(int code_page_id);
  ~TerminalForCodePage();
  TerminalForCodePage(const TerminalForCodePage&) = delete;
  TerminalForCodePage& operator=(const TerminalForCodePage&) = delete;

 private:
  [[maybe_unused]] unsigned previous_ = 0;  // what it was before, where it changes
};

// Sets up std::cout and std::cerr for a command-line program's bytes in the terminal's
// encoding, where the system needs more than the standard library does (a Windows console
// takes wide text; files and pipes get the bytes unchanged, with no line-end translation).
void PrepareStandardStreams();

// Whether the process's standard error goes to a terminal (a person watching), not a file or
// a pipe.
bool StandardErrorIsTerminal();

// A file for a front end's output. A file on disk is written as a new file beside its
// target and takes the target's place only at Commit, so that an earlier file stays whole
// until the new one is complete; a device or a pipe (/dev/stdout, NUL) is written directly.
class OutputFile {
 public:
  // Without a Commit, what was written to a new file is removed.
  virtual ~OutputFile() = default;
  virtual std::ostream& stream() = 0;
  // Flushes and puts the file in its place; empty, or the reason it failed (UTF-8).
  virtual std::string Commit() = 0;
};

// Null, with the reason in words (UTF-8), when the file cannot be made. `path` is in the
// terminal's encoding.
struct OpenedOutputFile {
  std::unique_ptr<OutputFile> file;
  std::string error;
};
OpenedOutputFile OpenOutputFile(const std::string& path);

// The directories that hold what a front end would write at `path` (in the terminal's
// encoding, as OpenOutputFile takes it), as the system finds them, in chains: each a
// directory and then its real parents in turn up to the root of the system, whatever links,
// junctions, "..", letter case or path form the path is written with. A chain begins at the
// directory `path` names, where it names one, or else at the one that holds its name (or,
// where that does not exist yet, the nearest one above it that does); where `path` leads to
// a file (through links too), another begins at the directory that really holds the file.
// None where nothing on the way exists.
struct HoldingDirectory {
  DirectoryIdentity identity;
  std::string name;  // as its parent holds it (the terminal's encoding); empty at a root
};
struct OutputHolders {
  std::vector<std::vector<HoldingDirectory>> chains;
  bool whole = true;  // false where the system could not tell a real parent on the way
};
OutputHolders HoldersOfOutput(const std::string& path);

// A path given as UTF-8, in the form OpenOutputFile and HoldersOfOutput take (the terminal's
// encoding on POSIX; UTF-8 on Windows, whose arguments come as UTF-8).
std::string OutputPathFromUtf8(std::string_view utf8);

// While it lives, an interrupt (Ctrl-C, a termination or hang-up signal; on Windows the
// console's Ctrl-C, Ctrl-Break and close) does not end the program at once but is noted, so
// that a command-line program can stop at its next step, tidy its terminal, and then end as
// the interrupt asks.
class InterruptLatch {
 public:
  InterruptLatch();
  ~InterruptLatch();
  InterruptLatch(const InterruptLatch&) = delete;
  InterruptLatch& operator=(const InterruptLatch&) = delete;
  // Whether an interrupt has come; safe from any thread.
  static bool Interrupted();
  // Ends the program as the interrupt that came would have ended it.
  [[noreturn]] static void EndAsInterrupted();
};

// While it lives, a request from outside to end the program (a termination signal, the
// console closing) calls `on_request` on a thread of its own, and the program is not ended
// by the system: the callback must hand the request to the program's own loop. (POSIX only:
// the Windows window takes the end of the session from its own messages.)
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
