#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <optional>

#include "cli/chart_list.h"
#include "cli/progress.h"
#include "platform/platform.h"
#include "run/disable_run.h"
#include "run/error_text.h"

namespace lumwick {

namespace {

constexpr char kUsage[] =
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
    "error (or the list file cannot be written), 64 bad usage.\n";

struct Options {
  std::string game_dir;
  std::string easy = "0";
  std::string hard = "17";
  bool no_report = false;
  bool help = false;
  bool version = false;
  bool dry_run = false;
  bool unmatched = false;
  bool quiet = false;
  std::optional<ListFormat> list;
  std::string list_file;  // empty: the list goes to standard output
  std::optional<int> code_page;
};

struct OptionName {
  const char* name;
  bool takes_value;
};
constexpr OptionName kOptions[] = {
    {"--easy", true},     {"--hard", true},       {"--list-file", true}, {"--code-page", true},
    {"--list", true},     {"--no-report", false}, {"--dry-run", false},  {"--unmatched", false},
    {"--quiet", false},   {"-q", false},          {"--help", false},     {"-h", false},
    {"--version", false},
};

// An option's value is always the next argument, even one that starts with "-"; the parser
// would take such an argument for an option, so each pair becomes one "--name=value" first.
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
    if (!option->takes_value && has_value) {
      *error = name + " takes no value";
      return std::nullopt;
    }
    if (name == "--list" && !has_value) {
      joined.push_back("--list=tsv");
    } else if (option->takes_value && !has_value) {
      if (i + 1 == args.size()) {
        *error = name + " needs a value";
        return std::nullopt;
      }
      joined.push_back(name + "=" + args[++i]);
    } else if (option->takes_value && name.size() + 1 == arg.size()) {
      // An empty value stands apart: the parser would take "--name=" to want the next one.
      joined.push_back(name);
      joined.emplace_back();
    } else {
      joined.push_back(arg);
    }
  }
  return joined;
}

std::string CodePageList() {
  std::string list;
  for (int id : SupportedCodePages()) list += (list.empty() ? "" : ", ") + std::to_string(id);
  return list;
}

// Parses the arguments; nullopt on bad usage, with the reason in `error`.
std::optional<Options> Parse(const std::vector<std::string>& args, std::string* error) {
  std::optional<std::vector<std::string>> joined = JoinValues(args, error);
  if (!joined) return std::nullopt;
  Options options;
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

class CliFrontEnd : public RunFrontEnd {
 public:
  CliFrontEnd(Platform& platform, const Options& options, std::ostream& out, std::ostream& err,
              ChartList* list, ProgressLine* progress)
      : platform_(platform),
        options_(options),
        out_(out),
        err_(err),
        list_(list),
        progress_(progress) {}

  std::string GameDirectory() override { return FromTerminal(options_.game_dir); }
  std::string EasyText() override { return FromTerminal(options_.easy); }
  std::string HardText() override { return FromTerminal(options_.hard); }
  // A list on standard output takes the report's place there.
  bool ReportWanted() override {
    return !options_.no_report && !(options_.list && options_.list_file.empty());
  }
  void RunStarted() override {}
  void RunFinished() override {
    if (progress_) progress_->Erase();
  }
  void PlaceReport(const std::string& report) override { out_ << report; }
  void DirectoryEntered() override {
    if (progress_) progress_->FolderSeen();
  }
  void ChartHandled(const ChartEvent& event) override {
    if (list_) list_->Chart(event);
    if (event.refused) {
      if (progress_) progress_->Erase();
      err_ << "lumwick-cli: " << (options_.dry_run ? "a run would not rename " : "cannot rename ")
           << ToTerminal(event.refused->from) << " to " << ToTerminal(event.refused->to) << ": "
           << Utf8ToTerminal(event.refused->reason) << '\n';
    }
    if (progress_) progress_->ChartSeen();
  }

  std::string ToTerminal(const std::string& text) const {
    return Utf8ToTerminal(platform_.ToUtf8(text));
  }

 private:
  std::string FromTerminal(const std::string& arg) const {
    return platform_.FromUtf8(TerminalToUtf8(arg));
  }

  Platform& platform_;
  const Options& options_;
  std::ostream& out_;
  std::ostream& err_;
  ChartList* list_;
  ProgressLine* progress_;
};

// Standard output must have taken every byte: a report that was not written is no report.
int Flushed(std::ostream& out, std::ostream& err, int exit_code) {
  if (out.flush()) return exit_code;
  err << "lumwick-cli: cannot write to standard output\n";
  return kExitRunFailed;
}

}  // namespace

int RunCli(Platform& system_platform, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err, const CliSystem& system) {
  std::string error;
  std::optional<Options> options = Parse(args, &error);
  if (!options) {
    err << "lumwick-cli: " << error << "\n\n" << kUsage;
    return kExitUsage;
  }
  if (options->help) {
    out << kUsage;
    return Flushed(out, err, kExitOk);
  }
  if (options->version) {
    out << "lumwick-cli " LUMWICK_VERSION "\n";
    return Flushed(out, err, kExitOk);
  }
  std::unique_ptr<Platform> chosen;
  if (options->code_page) {
    chosen = system.platform_in(*options->code_page);
    if (!chosen) {
      err << "lumwick-cli: --code-page " << *options->code_page
          << " does not work on this system; these do: " << CodePageList() << "\n\n"
          << kUsage;
      return kExitUsage;
    }
  }
  Platform& platform = chosen ? *chosen : system_platform;

  // The list file is opened before anything is read or renamed, so that a run never changes
  // a tree whose list could not be kept.
  OutputFile list_file;
  if (!options->list_file.empty()) {
    list_file = system.open_output(options->list_file);
    if (!list_file.stream) {
      err << "lumwick-cli: cannot write the list to " << options->list_file << ": "
          << Utf8ToTerminal(list_file.error) << '\n';
      return kExitRunFailed;
    }
  }
  std::ostream& list_out = list_file.stream ? *list_file.stream : out;
  std::unique_ptr<ChartList> list;
  if (options->list) list = MakeChartList(*options->list, platform, list_out);
  std::optional<ProgressLine> progress;
  if (system.err_is_terminal && !options->quiet) progress.emplace(err, system.now);

  CliFrontEnd front_end(platform, *options, out, err, list.get(), progress ? &*progress : nullptr);
  RunOptions run_options;
  run_options.dry_run = options->dry_run;
  run_options.find_unmatched = options->unmatched;
  RunResult result = PerformDisableRun(platform, front_end, run_options);
  if (progress) progress->Erase();
  for (const std::string& line : result.unmatched_lines) {
    if (list) {
      list->Unmatched(line);
    } else {
      err << front_end.ToTerminal(line) << '\n';
    }
  }
  int exit_code = kExitRunFailed;
  switch (result.kind) {
    case RunResult::Kind::kDone:
      exit_code = kExitOk;
      break;
    case RunResult::Kind::kNotice:
      err << front_end.ToTerminal(result.message) << '\n';
      exit_code = kExitCheckFailed;
      break;
    case RunResult::Kind::kError:
      // The error box's text, then which file it was about: a run over thousands of charts
      // must say which one.
      err << front_end.ToTerminal(ErrorBoxText(platform.code_page(), result.message)) << '\n';
      if (!result.path.empty()) err << front_end.ToTerminal(result.path) << '\n';
      break;
    case RunResult::Kind::kAborted:
      break;
  }
  if (list_file.stream && !list_file.stream->flush()) {
    err << "lumwick-cli: cannot write the list to " << options->list_file << '\n';
    exit_code = kExitRunFailed;
  }
  int flushed = Flushed(out, err, exit_code);
  return exit_code == kExitOk ? flushed : exit_code;
}

}  // namespace lumwick
