/*
 * Turns the command's arguments into a CliOptions value and builds the help text, both from one
 * option table, so that an option's parsing and its help line come from the same entry. Arguments
 * pass through JoinValues, which settles where each value belongs, then through the CLI11 parser,
 * which writes flags straight into the result and keeps values as text. The take functions then
 * check and store those texts in the table's order, whatever order they were typed in. A failure
 * at any stage puts its text in the caller's error string and yields nullopt.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "platform/system.h"

namespace lumwick {

namespace {

// The help text's lines are at most this long.
constexpr std::size_t kHelpWidth = 84;

// Like the other take functions, returns an empty string on success and the error text otherwise;
// the options change only on success.
std::string TakeListFormat(const std::string& name, const std::string& value, CliOptions& options) {
  if (value != "tsv" && value != "json") return name + " takes tsv or json, not \"" + value + "\"";
  options.list = value == "json" ? ListFormat::kJson : ListFormat::kTsv;
  return {};
}

// Runs after --list (the table's order), so that a format given there stands.
std::string TakeListFile(const std::string& name, const std::string& value, CliOptions& options) {
  if (value.empty()) return name + " needs a file name";
  options.list_file = value;
  // "--list-file plan.tsv" alone therefore turns the list on, in tsv; with "--list=json" as well,
  // before or after it, the list is json.
  if (!options.list) options.list = ListFormat::kTsv;
  return {};
}

std::string TakeCodePage(const std::string& name, const std::string& value, CliOptions& options) {
  int id = 0;
  const char* end = value.data() + value.size();
  // from_chars stops at the first character that is no digit, so "932x" parses as 932 but leaves
  // `at` short of `end` and is refused. A number too large for int sets `failed`. The binary
  // search relies on SupportedCodePages() being in ascending order.
  auto [at, failed] = std::from_chars(value.data(), end, id);
  if (value.empty() || failed != std::errc() || at != end ||
      !std::ranges::binary_search(SupportedCodePages(), id)) {
    return name + " takes one of " + CodePageList() + ", not \"" + value + "\"";
  }
  options.code_page = id;
  return {};
}

// Stores an option's text as it stands (a level's text is judged by the run).
template <std::string CliOptions::*kMember>
std::string TakeText(const std::string&, const std::string& value, CliOptions& options) {
  options.*kMember = value;
  return {};
}

// An option that takes the next argument (or what follows "=") as its value.
CliOption ValueOption(std::string name, std::string value_name, decltype(CliOption::take) take,
                      std::string help) {
  return {.long_name = std::move(name),
          .value = CliValue::kNext,
          .value_name = std::move(value_name),
          .take = take,
          .help = std::move(help)};
}

// A flag has no take function: the parser sets the bool through the member pointer, and the loop
// over the take functions passes it by.
CliOption Flag(std::string name, bool CliOptions::*flag, std::string help,
               std::string short_name = {}) {
  return {.short_name = std::move(short_name),
          .long_name = std::move(name),
          .flag = flag,
          .help = std::move(help)};
}

// `start` and `otherwise` go only into the help text here; changing them in the table changes what
// the help says, not how a level is read.
CliOption LevelOption(std::string name, decltype(CliOption::take) take, const std::string& which,
                      const std::string& start, int otherwise) {
  return ValueOption(std::move(name), "TEXT", take,
                     which + " level (default " + start + "; text that is not a number counts as " +
                         std::to_string(otherwise) + ")");
}

// The order of the entries counts twice: it is the order of the help list and the order in which
// the take functions run, so "--list" must stay ahead of "--list-file".
std::vector<CliOption> MakeTable() {
  return {
      LevelOption("--easy", TakeText<&CliOptions::easy>, "easy", kEasyStartText,
                  kEasyLevelOtherwise),
      LevelOption("--hard", TakeText<&CliOptions::hard>, "hard", kHardStartText,
                  kHardLevelOtherwise),
      Flag("--no-report", &CliOptions::no_report, "do not print the per-level report"),
      Flag("--dry-run", &CliOptions::dry_run,
           "decide and report every chart as a run would, rename nothing"),
      // Its format only after "=", so that "--list" never takes the game directory for one.
      {.long_name = "--list",
       .value = CliValue::kAfterEquals,
       .value_name = "FORMAT",
       .bare = "tsv",
       .take = TakeListFormat,
       .help = "print what became of each chart, in walk order, in place of the report: "
               "FORMAT tsv (the default) or json (one object per line)"},
      ValueOption("--list-file", "FILE", TakeListFile,
                  "write that list to FILE; the report stays on standard output"),
      Flag("--unmatched", &CliOptions::unmatched,
           "tell the lines of clear.dat that name no chart of the tree: on standard error, or "
           "at the end of the list"),
      // Not taken from SupportedCodePages(): on Windows that holds only the system's own.
      ValueOption("--code-page", "N", TakeCodePage,
                  "work as if the system's ANSI code page were N (874, 932, 936, 949, 950, 1250 "
                  "to 1258, 65001), not the one the locale implies"),
      Flag("--no-cache", &CliOptions::no_cache,
           "read every chart: take no level from the cache of earlier runs, and keep none"),
      Flag("--quiet", &CliOptions::quiet, "show no progress line on a terminal", "-q"),
      Flag("--help", &CliOptions::help, "show this help", "-h"),
      Flag("--version", &CliOptions::version, "show the version"),
  };
}

// `text` in lines of words, none longer than `width` unless one word is.
std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t from = 0;
  while (from <= text.size()) {
    // At the last word find() gives npos, which min() cuts to the text's size; `from` then ends
    // one past it and stops the loop. An empty text still gives one empty line, so an option
    // without help would keep its heading.
    std::size_t to = std::min(text.find(' ', from), text.size());
    std::string word = text.substr(from, to - from);
    // The 1 is the joining space: at width 10, two words of five letters need 11 and are split.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    from = to + 1;
  }
  lines.push_back(line);
  return lines;
}

// Printed as it stands, not wrapped, so its lines are broken by hand. Only "\n" belongs here: the
// front end turns it into the system's line end.
constexpr char kUsageBefore[] =
    "Hides BM98 charts below GAME_DIR by renaming them from .bms to .$$$: first every\n"
    "disabled chart is restored, then the charts listed in GAME_DIR/clear.dat whose level\n"
    "is at most the easy level, and the charts not listed there whose level is at least\n"
    "the hard level, are disabled.\n";

constexpr char kUsageAfter[] =
    "Examples:\n"
    "  lumwick-cli --easy 5 --hard 12 --dry-run --list=json ~/Games/BM98 |\n"
    "      jq -r 'select(.after == \"disabled\") | .path'\n"
    "  lumwick-cli --easy 5 --hard 12 --dry-run --list-file plan.tsv --unmatched ~/Games/BM98\n"
    "\n"
    "Exit status: 0 done, 1 no such game directory or clear.dat, 2 the run ended in an\n"
    "error (or the list file cannot be written), 64 bad usage (a list file inside GAME_DIR\n"
    "included).\n";

const CliOption* FindOption(const std::string& name) {
  for (const CliOption& option : CliOptionTable()) {
    // The test for an empty short name keeps an empty argument, or one that begins with "=", from
    // matching the options that have no short name.
    if (name == option.long_name || (!option.short_name.empty() && name == option.short_name)) {
      return &option;
    }
  }
  return nullptr;
}

// Puts each option in the one form the parser reads in a single way: "--name=value" for a
// value, "--name" followed by "" for the empty value (the parser takes "--name=" to want the
// next argument, which would make an option of the empty text swallow the next option), and
// an option that takes its value only after "=" alone as "--name=BARE".
std::optional<std::vector<std::string>> JoinValues(const std::vector<std::string>& args,
                                                   std::string* error) {
  std::vector<std::string> joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // The "--" itself is kept, so that the parser takes everything after it as plain arguments,
      // even a directory whose name begins with a dash.
      joined.insert(joined.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    std::string name = arg.substr(0, arg.find('='));
    const CliOption* option = FindOption(name);
    if (option == nullptr) {
      joined.push_back(arg);  // the game directory, or an unknown option for the parser
      continue;
    }
    // True for "--easy=" too, which gives an empty value and not a missing one.
    const bool has_value = name.size() < arg.size();
    if (option->value == CliValue::kNone) {
      if (has_value) {
        *error = name + " takes no value";
        return std::nullopt;
      }
      joined.push_back(arg);
      continue;
    }
    if (option->value == CliValue::kAfterEquals && !has_value) {
      // "--list DIR" becomes "--list=tsv" and DIR stays an argument of its own.
      joined.push_back(name + "=" + option->bare);
      continue;
    }
    std::string value;
    if (has_value) {
      value = arg.substr(name.size() + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like: "--easy --hard" makes "--hard" the easy
      // level's text. The increment keeps the loop from reading it again as an option.
      value = args[++i];
    } else {
      *error = name + " needs a value";
      return std::nullopt;
    }
    if (value.empty()) {
      joined.push_back(name);
      joined.emplace_back();
    } else {
      joined.push_back(name + "=" + value);
    }
  }
  return joined;
}

}  // namespace

const std::vector<CliOption>& CliOptionTable() {
  // Built on first use and never changed afterwards, so the pointers FindOption returns stay
  // valid.
  static const std::vector<CliOption> table = MakeTable();
  return table;
}

// Gives "-q, --quiet", "--code-page N" or "--list[=FORMAT]", by the way the option takes its
// value.
std::string CliOptionHeading(const CliOption& option) {
  std::string heading = option.short_name.empty() ? "" : option.short_name + ", ";
  heading += option.long_name;
  if (option.value == CliValue::kNext) heading += " " + option.value_name;
  if (option.value == CliValue::kAfterEquals) heading += "[=" + option.value_name + "]";
  return heading;
}

std::string CliOptionList() {
  constexpr std::size_t kIndent = 2, kGap = 2;
  std::size_t heading_width = 0;
  for (const CliOption& option : CliOptionTable()) {
    heading_width = std::max(heading_width, CliOptionHeading(option).size());
  }
  // The widest heading, "--list-file FILE", has 16 characters, so help starts at column 2 + 16 + 2
  // = 20 and has 84 - 20 = 64 left. The headings must leave room: the subtraction is unsigned and
  // would wrap round.
  const std::size_t help_column = kIndent + heading_width + kGap;
  std::string list;
  for (const CliOption& option : CliOptionTable()) {
    std::string line = std::string(kIndent, ' ') + CliOptionHeading(option);
    for (const std::string& help : Wrapped(option.help, kHelpWidth - help_column)) {
      // Pads the heading on the first pass; on later passes the line was cleared, so this makes
      // the blank indent of a continued help text.
      line.resize(help_column, ' ');
      list += line + help + "\n";
      line.clear();
    }
  }
  return list;
}

std::string CliUsage() {
  return "usage: " + std::string(kCliSynopsis) + "\n\n" + kUsageBefore + "\n" + CliOptionList() +
         "\n" + kUsageAfter;
}

std::string CodePageList() {
  std::string list;
  for (int id : SupportedCodePages()) list += (list.empty() ? "" : ", ") + std::to_string(id);
  return list;
}

// `error` must not be null; it is written only when the result is nullopt.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          std::string* error) {
  std::optional<std::vector<std::string>> joined = JoinValues(args, error);
  if (!joined) return std::nullopt;
  CliOptions options;
  const std::vector<CliOption>& table = CliOptionTable();
  // Both vectors run parallel to the table and have their full size from the start: the parser
  // keeps references to the elements of `values`, which growing the vector would leave dangling.
  std::vector<std::string> values(table.size());
  std::vector<CLI::Option*> given(table.size());
  CLI::App app("lumwick-cli");
  // It also frees the names "-h" and "--help", which the parser claims by default and the table
  // adds again below.
  app.set_help_flag();  // the help text is our own
  // An option given twice takes its last value, as people expect of a command line.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Options copy the defaults when they are added, so the policy has to be set before this loop.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CliOption& option = table[i];
    const std::string names =
        option.short_name.empty() ? option.long_name : option.short_name + "," + option.long_name;
    if (option.value == CliValue::kNone) {
      given[i] = app.add_flag(names, options.*option.flag);
    } else {
      given[i] = app.add_option(names, values[i]);
    }
  }
  // Not marked as required, since the parser would then refuse "--help" on its own; its absence is
  // checked at the end.
  CLI::Option* game_dir = app.add_option("GAME_DIR", options.game_dir);
  try {
    // This overload of parse() takes the arguments last first: "--easy=5", "DIR" is handed over as
    // "DIR", "--easy=5".
    std::vector<std::string> reversed(joined->rbegin(), joined->rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    *error = e.what();
    return std::nullopt;
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    // An option that was not given is skipped, or its empty text would replace the default, such
    // as the easy level's. One given twice is judged once, by its last value.
    if (table[i].take == nullptr || given[i]->count() == 0) continue;
    std::string why_not = table[i].take(table[i].long_name, values[i], options);
    if (!why_not.empty()) {
      *error = why_not;
      return std::nullopt;
    }
  }
  if (game_dir->count() == 0 && !options.help && !options.version) {
    *error = "no game directory";
    return std::nullopt;
  }
  return options;
}

}  // namespace lumwick
