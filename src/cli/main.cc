#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/resource_limits.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  lumwick::posix::RaiseOpenFileLimit();
  lumwick::posix::PosixPlatform platform;
  std::vector<std::string> args(argv + 1, argv + argc);
  return lumwick::RunCli(platform, args, std::cout, std::cerr);
}
