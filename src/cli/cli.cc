#include "cli/cli.h"

#include <functional>
#include <optional>
#include <utility>

#include "cli/cli_options.h"
#include "cli/progress.h"
#include "listing/chart_list.h"
#include "listing/list_target.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "run/disable_run.h"
#include "run/error_text.h"
#include "run/errors.h"

namespace lumwick {

namespace {

class CliFrontEnd : public RunListener {
 public:
  CliFrontEnd(Platform& platform, const CliOptions& options, std::ostream& err, ChartList* list,
              std::ostream& list_out, ProgressLine* progress,
              const std::function<bool()>* interrupted)
      : platform_(platform),
        options_(options),
        err_(err),
        list_(list),
        list_out_(list_out),
        progress_(progress),
        interrupted_(interrupted) {}

  // The command line's directory and levels; a list on standard output takes the report's
  // place there.
  RunRequest Request() const {
    return {FromTerminal(options_.game_dir), FromTerminal(options_.easy),
            FromTerminal(options_.hard),
            !options_.no_report && !(options_.list && options_.list_file.empty())};
  }
  void WalkEnded() override {
    if (progress_) progress_->Erase();
  }
  bool WantsTitles() const override { return list_ != nullptr; }
  void DirectoryEntered() override {
    StopIfInterrupted();
    if (progress_) progress_->FolderSeen();
  }
  void ChartHandled(const ChartEvent& event) override {
    StopIfInterrupted();
    if (list_) {
      list_->Chart(event);
      // The list is the record of every rename made: a renamed chart's line goes out before
      // the next rename, and once the list cannot take a line the run makes no more.
      // (A dry run renames nothing: its list goes out as the stream fills.)
      if (!options_.dry_run && (event.was_disabled || event.disabled_after)) list_out_.flush();
      if (!list_out_) {
        list_failed_ = true;
        throw SilentAbort();
      }
    }
    if (event.refused) {
      if (progress_) progress_->Erase();
      err_ << "lumwick-cli: " << (options_.dry_run ? "a run would not rename " : "cannot rename ")
           << PeopleTextForTerminal(platform_, event.refused->from) << " to "
           << PeopleTextForTerminal(platform_, event.refused->to) << ": "
           << Utf8ToTerminal(event.refused->reason) << '\n';
    }
    if (progress_) progress_->ChartSeen();
  }

  std::string ToTerminal(const std::string& text) const { return TextForTerminal(platform_, text); }
  bool list_failed() const { return list_failed_; }
  bool was_interrupted() const { return was_interrupted_; }

 private:
  void StopIfInterrupted() {
    if (interrupted_ && (*interrupted_)()) {
      was_interrupted_ = true;
      throw SilentAbort();
    }
  }

  std::string FromTerminal(const std::string& arg) const {
    return platform_.FromUtf8(TerminalToUtf8(arg));
  }

  Platform& platform_;
  const CliOptions& options_;
  std::ostream& err_;
  ChartList* list_;
  std::ostream& list_out_;
  ProgressLine* progress_;
  const std::function<bool()>* interrupted_;  // null: interrupts end the program at once
  bool list_failed_ = false;
  bool was_interrupted_ = false;
};

// `text` with each "\n" written as `line_end`.
std::string WithLineEnds(std::string_view text, std::string_view line_end) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == '\n') {
      out += line_end;
    } else {
      out += c;
    }
  }
  return out;
}

// Bad usage: what was wrong, then the help text, with the system's line ends.
int BadUsage(std::ostream& err, const std::string& what, std::string_view line_end) {
  err << WithLineEnds("lumwick-cli: " + what + "\n\n" + CliUsage(), line_end);
  return kExitUsage;
}

// What the clear record's first bytes say where its text is not what the game reads; empty
// for plain text.
std::string_view ClearRecordWarning(ClearRecordEncoding encoding) {
  switch (encoding) {
    case ClearRecordEncoding::kPlain:
      break;
    case ClearRecordEncoding::kUtf16LittleEndian:
      return "clear.dat is UTF-16 text (little-endian); the game reads it as bytes, and so does "
             "this run: none of its lines names a chart";
    case ClearRecordEncoding::kUtf16BigEndian:
      return "clear.dat is UTF-16 text (big-endian); the game reads it as bytes, and so does "
             "this run: none of its lines names a chart";
    case ClearRecordEncoding::kUtf8WithMark:
      return "clear.dat begins with a UTF-8 byte order mark; the game reads it as bytes, and so "
             "does this run: its first line names no chart";
  }
  return {};
}

// An argument as text for the terminal (on Windows the arguments are UTF-8, and the
// terminal's text is in a code page).
std::string ArgumentForTerminal(const std::string& arg) {
  return Utf8ToTerminal(TerminalToUtf8(arg));
}

// Standard output must have taken every byte: a report that was not written is no report.
int Flushed(std::ostream& out, std::ostream& err, int exit_code) {
  if (out.flush()) return exit_code;
  err << "lumwick-cli: cannot write to standard output\n";
  return kExitRunFailed;
}

// The platform of the run: the system's, or the one in the code page asked for; null (and
// the exit code in `exit_code`) when the system has none in that code page.
Platform* ChoosePlatform(Platform& system_platform, const CliOptions& options,
                         const CliSystem& system, std::unique_ptr<Platform>& chosen,
                         std::ostream& err, int& exit_code) {
  if (!options.code_page) return &system_platform;
  chosen = system.platform_in(*options.code_page);
  if (chosen) return chosen.get();
  exit_code = BadUsage(err,
                       "--code-page " + std::to_string(*options.code_page) +
                           " does not work on this system; these do: " + CodePageList(),
                       system_platform.TextLineEnd());
  return nullptr;
}

// A character the run's code page lacks would become "?" or a look-alike ("１２" as "12"):
// another path or another level. The exit code of bad usage where a text holds one.
std::optional<int> CheckTexts(const Platform& platform, const CliOptions& options,
                              std::ostream& err, std::string_view line_end) {
  const std::pair<const char*, const std::string*> kTexts[] = {
      {"GAME_DIR", &options.game_dir}, {"--easy", &options.easy}, {"--hard", &options.hard}};
  for (const auto& [name, text] : kTexts) {
    if (!ArgumentInCodePage(platform, *text)) {
      return BadUsage(err,
                      std::string(name) + " holds a character that code page " +
                          std::to_string(platform.code_page().id) + " cannot hold",
                      line_end);
    }
  }
  return std::nullopt;
}

// The list file is checked and opened before anything is read or renamed, so that a run
// never changes a tree whose list could not be kept, and a list never takes the place of
// the game's own files (clear.dat, a chart) in the tree it describes. The exit code where it
// may not or cannot be.
std::optional<int> OpenListFile(Platform& platform, const CliOptions& options,
                                const CliSystem& system, std::ostream& err,
                                std::string_view line_end, std::unique_ptr<OutputFile>& list_file) {
  if (options.list_file.empty()) return std::nullopt;
  const GameDirectoryFacts game =
      FactsOfGameDirectory(platform, platform.FromUtf8(TerminalToUtf8(options.game_dir)));
  switch (JudgeListTarget(game, options.list_file)) {
    case ListTargetVerdict::kAllowed:
      break;
    case ListTargetVerdict::kInsideTheGameDirectory:
      return BadUsage(err,
                      "the list file " + options.list_file +
                          " lies inside the game directory; name one outside it",
                      line_end);
    case ListTargetVerdict::kCannotTell:
      return BadUsage(err,
                      "cannot tell whether the list file " + options.list_file +
                          " lies outside the game directory; name another",
                      line_end);
  }
  OpenedOutputFile opened = system.open_output(options.list_file);
  if (!opened.file) {
    err << "lumwick-cli: cannot write the list to " << ArgumentForTerminal(options.list_file)
        << ": " << Utf8ToTerminal(opened.error) << '\n';
    return kExitRunFailed;
  }
  list_file = std::move(opened.file);
  return std::nullopt;
}

// What the run's end says: the clear record's warning, the unmatched lines (into the list,
// or on `err`), and the notice or error; the exit code it gives.
int TellOutcome(const Platform& platform, const RunResult& result, const CliFrontEnd& front_end,
                ChartList* list, std::ostream& err) {
  if (std::string_view warning = ClearRecordWarning(result.clear_record_encoding);
      !warning.empty()) {
    err << "lumwick-cli: " << warning << '\n';
  }
  for (const std::string& line : result.unmatched_lines) {
    if (list) {
      list->Unmatched(line);
    } else {
      err << front_end.ToTerminal(line) << '\n';
    }
  }
  switch (result.kind) {
    case RunResult::Kind::kDone:
      return kExitOk;
    case RunResult::Kind::kNotice:
      err << front_end.ToTerminal(result.message) << '\n';
      return kExitCheckFailed;
    case RunResult::Kind::kError:
      // The error box's text, then which file it was about: a run over thousands of charts
      // must say which one.
      err << front_end.ToTerminal(ErrorBoxText(platform.code_page(), result.message)) << '\n';
      if (!result.path.empty()) err << PeopleTextForTerminal(platform, result.path) << '\n';
      break;
    case RunResult::Kind::kAborted:
      break;
  }
  return kExitRunFailed;
}

// The list's file is kept; a list that could not be written, there or on standard output,
// fails the run.
int KeepList(const CliOptions& options, OutputFile* list_file, const CliFrontEnd& front_end,
             std::ostream& err, int exit_code) {
  const std::string list_name = options.list_file.empty() ? std::string("standard output")
                                                          : ArgumentForTerminal(options.list_file);
  std::string list_error;
  if (list_file) list_error = list_file->Commit();
  if (!front_end.list_failed() && list_error.empty()) return exit_code;
  err << "lumwick-cli: cannot write the list to " << list_name;
  if (!list_error.empty()) err << ": " << Utf8ToTerminal(list_error);
  err << '\n';
  if (front_end.list_failed()) {
    err << "lumwick-cli: the run stopped there; the renames made until then stay\n";
  }
  return kExitRunFailed;
}

// The run itself, its list and its report; the exit code.
int RunAndTell(Platform& platform, const CliOptions& options, std::ostream& out, std::ostream& err,
               const CliSystem& system, std::unique_ptr<OutputFile> list_file) {
  std::ostream& list_out = list_file ? list_file->stream() : out;
  std::unique_ptr<ChartList> list;
  if (options.list) list = MakeChartList(*options.list, platform, list_out);
  std::optional<ProgressLine> progress;
  if (system.err_is_terminal && !options.quiet) progress.emplace(err, system.now);

  std::optional<InterruptLatch> latch;
  if (progress) latch.emplace();
  CliFrontEnd front_end(platform, options, err, list.get(), list_out,
                        progress ? &*progress : nullptr, latch ? &system.interrupted : nullptr);
  RunOptions run_options;
  run_options.dry_run = options.dry_run;
  run_options.find_unmatched = options.unmatched;
  run_options.level_cache = !options.no_cache;
  RunResult result = PerformDisableRun(platform, front_end.Request(), front_end, run_options);
  out << result.report;
  if (progress) progress->Erase();
  if (front_end.was_interrupted()) {
    // The list keeps the renames made until the interrupt.
    if (list_file) list_file->Commit();
    out.flush();
    err.flush();
    system.end_as_interrupted();
    return kExitRunFailed;  // where ending is left to the caller
  }
  int exit_code = TellOutcome(platform, result, front_end, list.get(), err);
  exit_code = KeepList(options, list_file.get(), front_end, err, exit_code);
  int flushed = Flushed(out, err, exit_code);
  return exit_code == kExitOk ? flushed : exit_code;
}

}  // namespace

int RunCli(Platform& system_platform, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err, const CliSystem& system) {
  std::string error;
  std::optional<CliOptions> options = ParseCliOptions(args, &error);
  // Text for people goes out with the system's line ends (CR LF on Windows).
  const std::string_view line_end = system_platform.TextLineEnd();
  if (!options) return BadUsage(err, error, line_end);
  if (options->help) {
    out << WithLineEnds(CliUsage(), line_end);
    return Flushed(out, err, kExitOk);
  }
  if (options->version) {
    out << "lumwick-cli " LUMWICK_VERSION << line_end;
    return Flushed(out, err, kExitOk);
  }
  std::unique_ptr<Platform> chosen;
  int exit_code = kExitOk;
  Platform* platform = ChoosePlatform(system_platform, *options, system, chosen, err, exit_code);
  if (!platform) return exit_code;
  // Names and messages go out in the run's code page where the system lets the program choose
  // (Windows): it holds every name the run reads, where the system's own may hold none.
  TerminalForCodePage terminal(platform->code_page().id);
  if (std::optional<int> bad = CheckTexts(*platform, *options, err, line_end)) return *bad;
  std::unique_ptr<OutputFile> list_file;
  if (std::optional<int> failed =
          OpenListFile(*platform, *options, system, err, line_end, list_file)) {
    return *failed;
  }
  return RunAndTell(*platform, *options, out, err, system, std::move(list_file));
}

}  // namespace lumwick
