#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lumwick {

class Platform;

enum ExitCode { kExitOk = 0, kExitCheckFailed = 1, kExitRunFailed = 2, kExitUsage = 64 };

// lumwick-cli [--easy TEXT] [--hard TEXT] [--no-report] GAME_DIR: the disable run of the
// window's execute button, with the report on `out` and notices and errors on `err`.
// `args` excludes the program name and is in the terminal's encoding.
int RunCli(Platform& platform, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err);

}  // namespace lumwick
