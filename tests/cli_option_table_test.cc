// The table of the command line's options against everything else that tells of them. The
// parser and the help text are built from the table; the reference (docs/cli.md), the README,
// the manual page and the bash completion are written by hand, and are held to the table here.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "platform/system.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::TempTree;

std::string SourceFile(const std::string& path) {
  std::ifstream in(std::string(LUMWICK_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What follows the line `heading` in `text`, up to the next line that starts with `next`.
std::string Section(const std::string& text, const std::string& heading, const std::string& next) {
  std::size_t start = text.find("\n" + heading + "\n");
  if (start == std::string::npos) {
    ADD_FAILURE() << "no line " << heading;
    return {};
  }
  start += heading.size() + 2;
  std::size_t end = text.find("\n" + next, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

std::set<std::string> AllNames() {
  std::set<std::string> names;
  for (const CliOption& option : CliOptionTable()) {
    names.insert(option.long_name);
    if (!option.short_name.empty()) names.insert(option.short_name);
  }
  return names;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What the bash completion offers for the words after "lumwick-cli", the last one being
// completed, in directory `cwd`.
std::set<std::string> Completions(const std::string& cwd, const std::vector<std::string>& words) {
  const std::string script =
      "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _lumwick_cli; "
      "printf '%s\\n' \"${COMPREPLY[@]}\"";
  std::string command =
      "cd " + Quoted(cwd) + " && bash -c " + Quoted(script) + " _ " +
      Quoted(std::string(LUMWICK_SOURCE_DIR) + "/packaging/lumwick-cli.bash-completion") +
      " lumwick-cli";
  for (const std::string& word : words) command += " " + Quoted(word);
  std::set<std::string> offered;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run bash";
    return offered;
  }
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
    } else if (!line.empty()) {
      offered.insert(line);
      line.clear();
    }
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return offered;
}

bool Parses(const std::vector<std::string>& args) {
  std::string error;
  return ParseCliOptions(args, &error).has_value();
}

TEST(CliOptionTableTest, EachOptionTakesItsValueAsTheTableSays) {
  CliOptions plain;
  plain.game_dir = "DIR";
  std::vector<std::pair<std::string, CliOptions>> flags;  // each flag's option and what it sets
  for (const CliOption& option : CliOptionTable()) {
    for (const std::string& name : {option.short_name, option.long_name}) {
      if (name.empty()) continue;
      std::string error;
      switch (option.value) {
        case CliValue::kNone: {
          std::optional<CliOptions> parsed = ParseCliOptions({name, "DIR"}, &error);
          ASSERT_TRUE(parsed) << name << ": " << error;
          EXPECT_FALSE(*parsed == plain) << name << " sets nothing";
          flags.emplace_back(option.long_name, *parsed);
          EXPECT_FALSE(ParseCliOptions({name + "=x", "DIR"}, &error)) << name;
          EXPECT_EQ(error, name + " takes no value");
          break;
        }
        case CliValue::kNext:
          EXPECT_FALSE(ParseCliOptions({"DIR", name}, &error)) << name;
          EXPECT_EQ(error, name + " needs a value");
          break;
        case CliValue::kAfterEquals: {
          std::optional<CliOptions> bare = ParseCliOptions({name, "DIR"}, &error);
          ASSERT_TRUE(bare) << name << ": " << error;
          std::optional<CliOptions> given =
              ParseCliOptions({name + "=" + option.bare, "DIR"}, &error);
          ASSERT_TRUE(given) << name << ": " << error;
          EXPECT_TRUE(*bare == *given) << name << " alone is not " << name << "=" << option.bare;
          break;
        }
      }
    }
  }
  // The two names of a flag set the same, two flags never do.
  for (const auto& [option, sets] : flags) {
    for (const auto& [other, other_sets] : flags) {
      EXPECT_EQ(option == other, sets == other_sets) << option << " and " << other;
    }
  }
}

// The names in `text` that look like options of the command and are none.
std::vector<std::string> UnknownOptions(const std::string& text) {
  const std::set<std::string> names = AllNames();
  const std::regex long_option("--[a-z][a-z0-9-]*");
  std::vector<std::string> unknown;
  for (std::sregex_iterator it(text.begin(), text.end(), long_option), stop; it != stop; ++it) {
    if (!names.contains(it->str())) unknown.push_back(it->str());
  }
  return unknown;
}

TEST(CliOptionTableTest, TheReferenceListsTheOptionsOfTheTable) {
  const std::string section = Section(SourceFile("docs/cli.md"), "## The options", "## ");
  const std::size_t fence = section.find("```\n");
  ASSERT_NE(fence, std::string::npos) << "no list of options in docs/cli.md";
  const std::size_t end = section.find("\n```\n", fence);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(section.substr(fence + 4, end + 1 - fence - 4),
            std::string(kCliSynopsis) + "\n\n" + CliOptionList());

  // Nor does its text, or the README's word on the command line, tell of an option the
  // command does not have.
  EXPECT_EQ(UnknownOptions(section), std::vector<std::string>{});
  EXPECT_EQ(UnknownOptions(Section(SourceFile("README.md"), "## The command line", "## ")),
            std::vector<std::string>{});
}

// A line of the manual page as it reads: the words of a font macro (".BI \-\-easy " TEXT"")
// run together, "\-" a hyphen, and "\c" joining the next line.
std::string ManText(const std::string& line) {
  std::string text;
  std::size_t at = line.starts_with('.') ? line.find(' ') : 0;
  bool quoted = false;
  for (std::size_t i = at == std::string::npos ? line.size() : at; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      continue;
    } else if (c == '\\' && i + 1 < line.size()) {
      const char escaped = line[++i];
      if (escaped == '-') text += '-';
      if (escaped == 'e') text += '\\';
    } else {
      text += c;
    }
  }
  return text;
}

TEST(CliOptionTableTest, TheManualPageDescribesTheOptionsOfTheTableInItsOrder) {
  std::istringstream lines(
      Section(SourceFile("packaging/man/lumwick-cli.1"), ".SH OPTIONS", ".SH "));
  std::vector<std::string> described;
  for (std::string line; std::getline(lines, line);) {
    if (line != ".TP") continue;
    std::string tag;
    while (std::getline(lines, line)) {
      tag += ManText(line);
      if (!line.ends_with("\\c")) break;
    }
    described.push_back(tag);
  }
  std::vector<std::string> headings;
  for (const CliOption& option : CliOptionTable()) headings.push_back(CliOptionHeading(option));
  EXPECT_EQ(described, headings);
}

TEST(CliOptionTableTest, TheCompletionOffersTheOptionsOfTheTable) {
  TempTree tree;
  tree.Write("only_a_file", "");
  const std::string cwd = tree.Path("");

  std::set<std::string> names;
  for (const std::string& word : Completions(cwd, {"-"})) {
    if (word.find('=') == std::string::npos) {
      names.insert(word);
    } else {
      EXPECT_TRUE(Parses({word, "DIR"})) << "the completion offers " << word;
    }
  }
  EXPECT_EQ(names, AllNames());

  for (const CliOption& option : CliOptionTable()) {
    // After an option that takes the next argument, its values (here a file, a level, a code
    // page); after any other, the game directory, and the folder holds none.
    EXPECT_EQ(Completions(cwd, {option.long_name, ""}).empty(), option.value != CliValue::kNext)
        << option.long_name;
    if (option.value == CliValue::kAfterEquals) {
      const std::set<std::string> values = Completions(cwd, {option.long_name + "="});
      EXPECT_FALSE(values.empty()) << option.long_name;
      for (const std::string& value : values) {
        EXPECT_TRUE(Parses({value, "DIR"})) << "the completion offers " << value;
      }
    }
  }

  std::set<std::string> code_pages;
  for (int id : SupportedCodePages()) code_pages.insert(std::to_string(id));
  EXPECT_EQ(Completions(cwd, {"--code-page", ""}), code_pages);
}

}  // namespace
}  // namespace lumwick
