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

// How an option takes its value.
enum class CliValue {
  kNone,         // none: a flag, and "--name=..." is bad usage
  kNext,         // the next argument, whatever it holds, or what follows "=" in "--name=value"
  kAfterEquals,  // only what follows "=": the option alone stands for its `bare` value
};

// One option of the command line: its names, the form of its value, what it sets and its
// help. The parser and the help text are built from the table of them, and the reference
// (docs/cli.md), the README, the manual page and the bash completion are checked against it.
struct CliOption {
  std::string short_name = {};  // "-q", or empty
  std::string long_name = {};   // "--quiet"
  CliValue value = CliValue::kNone;
  std::string value_name = {};  // "TEXT", "FORMAT"; empty for a flag
  std::string bare = {};        // kAfterEquals: the value of the option alone
  // What it sets: a flag, its member; an option with a value, a function that stores the value
  // and returns why it is no usable value (empty when it is). The functions run in the
  // table's order, once the whole command line is read, for the options given.
  bool CliOptions::*flag = nullptr;
  std::string (*take)(const std::string& name, const std::string& value,
                      CliOptions& options) = nullptr;
  std::string help = {};  // one paragraph: the help text wraps it
};

// Every option, in the order the help text lists them.
const std::vector<CliOption>& CliOptionTable();

// How the help text names an option: "--easy TEXT", "--list[=FORMAT]", "-q, --quiet".
std::string CliOptionHeading(const CliOption& option);

// The help text's list of the options: one entry per option of the table, in its order.
std::string CliOptionList();

inline constexpr char kCliSynopsis[] = "lumwick-cli [OPTIONS] GAME_DIR";

// The arguments (without the program's name) as options; nullopt on bad usage, with the
// reason in `error`. An option's value is exactly the next argument, whatever it holds (the
// empty one and one that starts with "-" included), or what follows "=" in "--name=value";
// "--list" takes its format only after "=". An option given twice takes its last value.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string* error);

// The help text.
std::string CliUsage();

// The code pages --code-page takes, for messages: "874, 932, ...".
std::string CodePageList();

}  // namespace lumwick
