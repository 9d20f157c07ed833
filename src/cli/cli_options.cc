#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "platform/system.h"

namespace lumwick {

const char kCliUsage[] =
    "usage: lumwick-cli [OPTIONS] GAME_DIR\n"
    "\n"
    "Hides BM98 charts below GAME_DIR by renaming them from .bms to .$$$: first every\n"
    "disabled chart is restored, then the charts listed in GAME_DIR/clear.dat whose level\n"
    "is at most the easy level, and the charts not listed there whose level is at least\n"
    "the hard level, are disabled.\n"
    "\n"
    "  --easy TEXT       easy level (default 0; text that is not a number counts as 16)\n"
    "  --hard TEXT       hard level (default 17; text that is not a number counts as 1)\n"
    "  --no-report       do not print the per-level report\n"
    "  --dry-run         decide and report every chart as a run would, rename nothing\n"
    "  --list[=FORMAT]   print what became of each chart, in walk order, in place of the\n"
    "                    report: FORMAT tsv (the default) or json (one object per line)\n"
    "  --list-file FILE  write that list to FILE; the report stays on standard output\n"
    "  --unmatched       tell the lines of clear.dat that name no chart of the tree: on\n"
    "                    standard error, or at the end of the list\n"
    "  --code-page N     work as if the system's ANSI code page were N (874, 932, 936,\n"
    "                    949, 950, 1250 to 1258, 65001), not the one the locale implies\n"
    "  --no-cache        read every chart: take no level from the cache of earlier runs,\n"
    "                    and keep none\n"
    "  -q, --quiet       show no progress line on a terminal\n"
    "  -h, --help        show this help\n"
    "  --version         show the version\n"
    "\n"
    "Examples:\n"
    "  lumwick-cli --easy 5 --hard 12 --dry-run --list=json ~/Games/BM98 |\n"
    "      jq -r 'select(.after == \"disabled\") | .path'\n"
    "  lumwick-cli --easy 5 --hard 12 --dry-run --list-file plan.tsv --unmatched ~/Games/BM98\n"
    "\n"
    "Exit status: 0 done, 1 no such game directory or clear.dat, 2 the run ended in an\n"
    "error (or the list file cannot be written), 64 bad usage (a list file inside GAME_DIR\n"
    "included).\n";

namespace {

struct OptionName {
  const char* name;
  bool takes_value;
};
constexpr OptionName kOptions[] = {
    {"--easy", true},     {"--hard", true},       {"--list-file", true}, {"--code-page", true},
    {"--list", true},     {"--no-report", false}, {"--dry-run", false},  {"--unmatched", false},
    {"--quiet", false},   {"-q", false},          {"--help", false},     {"-h", false},
    {"--version", false}, {"--no-cache", false},
};

// Puts each option in the one form the parser reads in a single way: "--name=value" for a
// value, "--name" followed by "" for the empty value (the parser takes "--name=" to want the
// next argument, which would make an option of the empty text swallow the next option).
// "--list" alone means tsv: its format comes only after "=", so it never takes the game
// directory for one.
std::optional<std::vector<std::string>> JoinValues(const std::vector<std::string>& args,
                                                   std::string* error) {
  std::vector<std::string> joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      joined.insert(joined.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    std::string name = arg.substr(0, arg.find('='));
    const OptionName* option = nullptr;
    for (const OptionName& known : kOptions) {
      if (name == known.name) option = &known;
    }
    if (option == nullptr) {
      joined.push_back(arg);  // the game directory, or an unknown option for the parser
      continue;
    }
    const bool has_value = name.size() < arg.size();
    if (!option->takes_value) {
      if (has_value) {
        *error = name + " takes no value";
        return std::nullopt;
      }
      joined.push_back(arg);
      continue;
    }
    if (name == "--list" && !has_value) {
      joined.push_back("--list=tsv");
      continue;
    }
    std::string value;
    if (has_value) {
      value = arg.substr(name.size() + 1);
    } else if (i + 1 < args.size()) {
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

std::string CodePageList() {
  std::string list;
  for (int id : SupportedCodePages()) list += (list.empty() ? "" : ", ") + std::to_string(id);
  return list;
}

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          std::string* error) {
  std::optional<std::vector<std::string>> joined = JoinValues(args, error);
  if (!joined) return std::nullopt;
  CliOptions options;
  std::string list_format, code_page;
  CLI::App app("lumwick-cli");
  app.set_help_flag();  // the help text is our own
  // An option given twice takes its last value, as people expect of a command line.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--easy", options.easy);
  app.add_option("--hard", options.hard);
  app.add_flag("--no-report", options.no_report);
  app.add_flag("--dry-run", options.dry_run);
  CLI::Option* list = app.add_option("--list", list_format);
  CLI::Option* list_file = app.add_option("--list-file", options.list_file);
  app.add_flag("--unmatched", options.unmatched);
  CLI::Option* code_page_option = app.add_option("--code-page", code_page);
  app.add_flag("-q,--quiet", options.quiet);
  app.add_flag("--no-cache", options.no_cache);
  app.add_flag("-h,--help", options.help);
  app.add_flag("--version", options.version);
  CLI::Option* game_dir = app.add_option("GAME_DIR", options.game_dir);
  try {
    std::vector<std::string> reversed(joined->rbegin(), joined->rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    *error = e.what();
    return std::nullopt;
  }
  if (list->count() != 0) {
    if (list_format != "tsv" && list_format != "json") {
      *error = "--list takes tsv or json, not \"" + list_format + "\"";
      return std::nullopt;
    }
    options.list = list_format == "json" ? ListFormat::kJson : ListFormat::kTsv;
  }
  if (list_file->count() != 0) {
    if (options.list_file.empty()) {
      *error = "--list-file needs a file name";
      return std::nullopt;
    }
    if (!options.list) options.list = ListFormat::kTsv;
  }
  if (code_page_option->count() != 0) {
    int id = 0;
    const char* end = code_page.data() + code_page.size();
    auto [at, failed] = std::from_chars(code_page.data(), end, id);
    if (code_page.empty() || failed != std::errc() || at != end ||
        !std::ranges::binary_search(SupportedCodePages(), id)) {
      *error = "--code-page takes one of " + CodePageList() + ", not \"" + code_page + "\"";
      return std::nullopt;
    }
    options.code_page = id;
  }
  if (game_dir->count() == 0 && !options.help && !options.version) {
    *error = "no game directory";
    return std::nullopt;
  }
  return options;
}

}  // namespace lumwick
