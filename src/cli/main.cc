/*
 * Prepares the process, makes the system platform and hands it to RunCli with the arguments and
 * standard streams; RunCli's result becomes the exit status.
 */
#include <iostream>
#include <memory>

#include "cli/cli.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  lumwick::PrepareProcess();
  std::unique_ptr<lumwick::Platform> platform = lumwick::MakeSystemPlatform();
  lumwick::CliSystem system;
  system.err_is_terminal = lumwick::StandardErrorIsTerminal();
  return lumwick::RunCli(*platform, lumwick::TerminalArguments(argc, argv), std::cout, std::cerr,
                         system);
}
