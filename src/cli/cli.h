#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/system.h"

namespace lumwick {

class Platform;

enum ExitCode { kExitOk = 0, kExitCheckFailed = 1, kExitRunFailed = 2, kExitUsage = 64 };

// What the command takes from the system besides its platform; tests put their own in.
struct CliSystem {
  // The platform in another code page (--code-page), or null when the system has none.
  std::function<std::unique_ptr<Platform>(int)> platform_in = [](int code_page_id) {
    return MakeSystemPlatform(code_page_id);
  };
  std::function<OpenedOutputFile(const std::string&)> open_output = OpenOutputFile;
  bool err_is_terminal = false;  // shows the progress line there
  // While the progress line shows, an interrupt (Ctrl-C) is held back: the run stops at its
  // next chart or folder, the line is erased, and then the program ends as the interrupt
  // asks.
  std::function<bool()> interrupted = InterruptLatch::Interrupted;
  std::function<void()> end_as_interrupted = InterruptLatch::EndAsInterrupted;
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// lumwick-cli [OPTIONS] GAME_DIR: the disable run of the window's execute button, with the
// report (or the decision list) on `out` and notices, errors and progress on `err`. `args`
// excludes the program name and is in the terminal's encoding.
int RunCli(Platform& platform, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err, const CliSystem& system = {});

}  // namespace lumwick
