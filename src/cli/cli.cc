#include "cli/cli.h"

#include <optional>

#include "platform/platform.h"
#include "platform/system.h"
#include "run/disable_run.h"
#include "run/error_text.h"

namespace lumwick {

namespace {

constexpr char kUsage[] =
    "usage: lumwick-cli [--easy TEXT] [--hard TEXT] [--no-report] GAME_DIR\n"
    "\n"
    "Hides BM98 charts below GAME_DIR by renaming them from .bms to .$$$: first every\n"
    "disabled chart is restored, then the charts listed in GAME_DIR/clear.dat whose level\n"
    "is at most the easy level, and the charts not listed there whose level is at least\n"
    "the hard level, are disabled.\n"
    "\n"
    "  --easy TEXT   easy level (default 0; text that is not a number counts as 16)\n"
    "  --hard TEXT   hard level (default 17; text that is not a number counts as 1)\n"
    "  --no-report   do not print the per-level report\n"
    "  -h, --help    show this help\n"
    "  --version     show the version\n"
    "\n"
    "Exit status: 0 done, 1 no such game directory or clear.dat, 2 the run ended in an\n"
    "error, 64 bad usage.\n";

struct Options {
  std::string game_dir;
  std::string easy = "0";
  std::string hard = "17";
  bool report = true;
  bool help = false;
  bool version = false;
};

// Parses the arguments; nullopt on bad usage, with the reason in `error`.
std::optional<Options> Parse(const std::vector<std::string>& args, std::string* error) {
  Options options;
  bool have_dir = false;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_done && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        options_done = true;
        continue;
      }
      std::string name = arg.substr(0, arg.find('='));
      std::optional<std::string> value;
      if (name.size() < arg.size()) value = arg.substr(name.size() + 1);
      if (name == "--easy" || name == "--hard") {
        if (!value) {
          // The value is the next argument even when it starts with "-".
          if (i + 1 == args.size()) {
            *error = name + " needs a value";
            return std::nullopt;
          }
          value = args[++i];
        }
        (name == "--easy" ? options.easy : options.hard) = *value;
      } else if (value) {
        *error = name + " takes no value";
        return std::nullopt;
      } else if (name == "--no-report") {
        options.report = false;
      } else if (name == "--help" || name == "-h") {
        options.help = true;
      } else if (name == "--version") {
        options.version = true;
      } else {
        *error = "unknown option " + name;
        return std::nullopt;
      }
      continue;
    }
    if (have_dir) {
      *error = "more than one game directory";
      return std::nullopt;
    }
    options.game_dir = arg;
    have_dir = true;
  }
  if (!have_dir && !options.help && !options.version) {
    *error = "no game directory";
    return std::nullopt;
  }
  return options;
}

class CliFrontEnd : public RunFrontEnd {
 public:
  CliFrontEnd(Platform& platform, const Options& options, std::ostream& out, std::ostream& err)
      : platform_(platform), options_(options), out_(out), err_(err) {}

  std::string GameDirectory() override { return FromTerminal(options_.game_dir); }
  std::string EasyText() override { return FromTerminal(options_.easy); }
  std::string HardText() override { return FromTerminal(options_.hard); }
  bool ReportWanted() override { return options_.report; }
  void RunStarted() override {}
  void RunFinished() override {}
  void PlaceReport(const std::string& report) override { out_ << report; }
  void ChartHandled(const ChartEvent& event) override {
    if (!event.refused) return;
    err_ << "lumwick-cli: cannot rename " << ToTerminal(event.refused->from) << " to "
         << ToTerminal(event.refused->to) << ": " << Utf8ToTerminal(event.refused->reason) << '\n';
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
};

// Standard output must have taken every byte: a report that was not written is no report.
int Flushed(std::ostream& out, std::ostream& err, int exit_code) {
  if (out.flush()) return exit_code;
  err << "lumwick-cli: cannot write to standard output\n";
  return kExitRunFailed;
}

}  // namespace

int RunCli(Platform& platform, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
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
  CliFrontEnd front_end(platform, *options, out, err);
  RunResult result = PerformDisableRun(platform, front_end);
  switch (result.kind) {
    case RunResult::Kind::kDone:
      return Flushed(out, err, kExitOk);
    case RunResult::Kind::kNotice:
      err << front_end.ToTerminal(result.message) << '\n';
      return Flushed(out, err, kExitCheckFailed);
    case RunResult::Kind::kError:
      // The error box's text, then which file it was about: a run over thousands of charts
      // must say which one.
      err << front_end.ToTerminal(ErrorBoxText(platform.code_page(), result.message)) << '\n';
      if (!result.path.empty()) err << front_end.ToTerminal(result.path) << '\n';
      Flushed(out, err, kExitRunFailed);
      return kExitRunFailed;
    case RunResult::Kind::kAborted:
      break;
  }
  Flushed(out, err, kExitRunFailed);
  return kExitRunFailed;
}

}  // namespace lumwick
