#pragma once

#include <optional>
#include <string>
#include <vector>

#include "listing/chart_list.h"
#include "run/levels.h"

namespace lumwick {

// What the command line asks for.
struct CliOptions {
  std::string game_dir;
  std::string easy = kEasyStartText;
  std::string hard = kHardStartText;
  bool no_report = false;
  bool help = false;
  bool version = false;
  bool dry_run = false;
  bool unmatched = false;
  bool quiet = false;
  bool no_cache = false;  // read every chart, keep no cache
  std::optional<ListFormat> list;
  std::string list_file;  // empty: the list goes to standard output
  std::optional<int> code_page;

  bool operator==(const CliOptions&) const = default;
};

// The arguments (without the program's name) as options; nullopt on bad usage, with the
// reason in `error`. An option's value is exactly the next argument, whatever it holds (the
// empty one and one that starts with "-" included), or what follows "=" in "--name=value";
// "--list" takes its format only after "=". An option given twice takes its last value.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string* error);

// The help text.
extern const char kCliUsage[];

// The code pages --code-page takes, for messages: "874, 932, ...".
std::string CodePageList();

}  // namespace lumwick
