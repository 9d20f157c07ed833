// The command line's parser against a plain model of its one rule: an option's value is
// exactly the next argument (or what follows "=" in "--name=value"), whatever it holds, and
// an option given twice takes its last value. The fuzzer builds an argument vector from
// steps; the model knows from the steps themselves what each argument is, so it never needs
// to parse.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "platform/system.h"

namespace {

using lumwick::CliOptions;
using lumwick::ListFormat;

// Values chosen to look like what they are not: options, separators, formats, code pages.
const char* const kTrickyValues[] = {"",     "--dry-run", "--easy", "--easy=3", "-q",     "--",
                                     "-",    "=",         "tsv",    "json",     "932",    "0932",
                                     "-932", "65001",     "abc",    "--list",   "--help", "5"};

std::string Value(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) {
    return kTrickyValues[input.ConsumeIntegralInRange<std::size_t>(0,
                                                                   std::size(kTrickyValues) - 1)];
  }
  std::string text = input.ConsumeRandomLengthString(12);
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());  // argv has no NULs
  return text;
}

// What the model expects once every step has been taken.
struct Model {
  CliOptions options;
  std::optional<std::string> list_format;
  std::optional<std::string> code_page;
  bool list_file_given = false;
  int game_dirs = 0;

  bool Valid() const {
    if (list_format && *list_format != "tsv" && *list_format != "json") return false;
    if (list_file_given && options.list_file.empty()) return false;
    if (code_page && !CodePageValid(*code_page)) return false;
    if (game_dirs > 1) return false;
    return game_dirs == 1 || options.help || options.version;
  }

  static bool CodePageValid(const std::string& text) {
    if (text.empty() || text.size() > 9) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    const std::vector<int> pages = lumwick::SupportedCodePages();
    return std::binary_search(pages.begin(), pages.end(), std::stoi(text));
  }

  CliOptions Expected() const {
    CliOptions expected = options;
    if (list_format) expected.list = *list_format == "json" ? ListFormat::kJson : ListFormat::kTsv;
    if (list_file_given && !expected.list) expected.list = ListFormat::kTsv;
    if (code_page) expected.code_page = std::stoi(*code_page);
    return expected;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<std::string> args;
  Model model;
  const int steps = input.ConsumeIntegralInRange(0, 8);
  for (int step = 0; step < steps; ++step) {
    switch (input.ConsumeIntegralInRange(0, 4)) {
      case 0: {  // an option with a value, as two arguments or joined by "="
        static const char* const kNames[] = {"--easy", "--hard", "--list-file", "--code-page"};
        const std::string name = kNames[input.ConsumeIntegralInRange(0, 3)];
        const std::string value = Value(input);
        if (input.ConsumeBool()) {
          args.push_back(name);
          args.push_back(value);
        } else {
          args.push_back(name + "=" + value);
        }
        if (name == "--easy") model.options.easy = value;
        if (name == "--hard") model.options.hard = value;
        if (name == "--list-file") {
          model.options.list_file = value;
          model.list_file_given = true;
        }
        if (name == "--code-page") model.code_page = value;
        break;
      }
      case 1:  // --list takes its format only after "="
        if (input.ConsumeBool()) {
          args.push_back("--list");
          model.list_format = "tsv";
        } else {
          model.list_format = Value(input);
          args.push_back("--list=" + *model.list_format);
        }
        break;
      case 2: {
        static const char* const kFlags[] = {"--no-report", "--dry-run", "--unmatched",
                                             "--quiet",     "-q",        "--help",
                                             "-h",          "--version", "--no-cache"};
        const std::string flag =
            kFlags[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kFlags) - 1)];
        args.push_back(flag);
        if (flag == "--no-report") model.options.no_report = true;
        if (flag == "--dry-run") model.options.dry_run = true;
        if (flag == "--unmatched") model.options.unmatched = true;
        if (flag == "--quiet" || flag == "-q") model.options.quiet = true;
        if (flag == "--help" || flag == "-h") model.options.help = true;
        if (flag == "--version") model.options.version = true;
        if (flag == "--no-cache") model.options.no_cache = true;
        break;
      }
      default: {  // the game directory: a word that is no option
        std::string dir = Value(input);
        if (dir.empty() || dir[0] == '-') dir.insert(0, "d");
        args.push_back(dir);
        model.options.game_dir = dir;
        ++model.game_dirs;
        break;
      }
    }
  }
  if (input.ConsumeBool()) {  // after "--", anything is the game directory
    std::string dir = Value(input);
    if (dir.empty()) dir = "d";
    args.push_back("--");
    args.push_back(dir);
    model.options.game_dir = dir;
    ++model.game_dirs;
  }

  std::string error;
  std::optional<CliOptions> parsed = lumwick::ParseCliOptions(args, &error);
  if (parsed.has_value() != model.Valid()) std::abort();
  if (parsed && !(*parsed == model.Expected())) std::abort();
  return 0;
}
