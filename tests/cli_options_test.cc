// The command's options beyond the plain run: the dry run, the decision list in both formats
// (read back by Python's own parsers), the clear record's unmatched lines, a code page of
// choice, the progress line, and what bad usage gets.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/progress.h"
#include "platform/platform.h"
#include "support/fault_platform.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using nlohmann::json;
using testing::Chart;
using testing::TempTree;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome RunIn(Platform& platform, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = RunCli(platform, args, out, err);
  return {code, out.str(), err.str()};
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

// A list file read back by Python's csv or json module (tests/tools/read_list.py); a TSV list
// in `encoding`, Python's name of the terminal's encoding it was written for.
json ReadList(const TempTree& tree, const std::string& format, const std::string& file,
              const std::string& encoding = "utf-8") {
  const std::string parsed = tree.Path("parsed.json");
  int code = Shell(std::string(LUMWICK_PYTHON) + " " + Quoted(LUMWICK_TEST_TOOLS "/read_list.py") +
                   " " + format + " " + Quoted(file) + " " + encoding + " >" + Quoted(parsed));
  EXPECT_EQ(code, 0) << format << " list " << file << " does not parse";
  return json::parse(tree.Read("parsed.json"));
}

// The charts of a parsed list by their path, and its unmatched lines in order.
std::map<std::string, json> ChartsByPath(const json& list) {
  std::map<std::string, json> charts;
  for (const json& record : list) {
    if (record["kind"] == "chart") charts[record["path"].get<std::string>()] = record;
  }
  return charts;
}

std::vector<std::string> UnmatchedOf(const json& list) {
  std::vector<std::string> lines;
  bool seen_unmatched = false;
  for (const json& record : list) {
    if (record["kind"] == "unmatched") {
      seen_unmatched = true;
      lines.push_back(record["line"].get<std::string>());
    } else {
      EXPECT_FALSE(seen_unmatched) << "a chart after the unmatched lines";
    }
  }
  return lines;
}

// A game tree with every kind of decision, names a TSV field must escape, a name that is no
// UTF-8, and a clear record with moved charts, empty and repeated lines.
void WriteEveryKind(const TempTree& tree, const std::string& g) {
  tree.Write(g + "/clear.dat",
             "songs\\cleared.bms\r\nSONGS\\CLEARED_HIGH.BMS\r\nmoved\\gone.bms\r\n\r\n"
             "moved\\gone.bms\r\nsongs\\no_level.bms\r\nMoved\\Gone.bms\r\nblocked\\x.bms\r\n");
  tree.Write(g + "/songs/cleared.bms", Chart("#PLAYLEVEL 3"));
  tree.Write(g + "/songs/cleared_high.bms", Chart("#PLAYLEVEL 9"));
  tree.Write(g + "/songs/Hard.BMS", Chart("#PLAYLEVEL 12"));
  tree.Write(g + "/songs/mid.bms", Chart("#PLAYLEVEL 7"));
  tree.Write(g + "/songs/was_off.$$$", Chart("#PLAYLEVEL 12"));
  tree.Write(g + "/songs/back_on.$$$", Chart("#PLAYLEVEL 6"));
  tree.Write(g + "/songs/no_level.bms", Chart("#TITLE none"));
  tree.Write(g + "/songs/minus.bms", Chart("#PLAYLEVEL -1"));
  tree.Write(g + "/songs/high.bms", Chart("#PLAYLEVEL 99"));
  // Directories hold the names these two charts would get.
  tree.Write(g + "/blocked/x.$$$", Chart("#PLAYLEVEL 2"));
  tree.MakeDir(g + "/blocked/x.bms");
  tree.Write(g + "/blocked/y.bms", Chart("#PLAYLEVEL 15"));
  tree.MakeDir(g + "/blocked/y.$$$");
  tree.Write(g + "/odd/tab\there.bms", Chart("#PLAYLEVEL 1"));
  tree.Write(g + "/odd/back\\slash.bms", Chart("#PLAYLEVEL 1"));
  tree.Write(g + "/odd/new\nline.bms", Chart("#PLAYLEVEL 1"));
  tree.Write(g + "/odd/raw\x83\x41.bms", Chart("#PLAYLEVEL 1"));
}

struct ExpectedChart {
  std::string path;
  std::optional<int> level;
  std::optional<bool> cleared;
  const char* before;
  const char* after;
  const char* rule;
  const char* refused;
};

const std::vector<ExpectedChart>& EveryKind() {
  static const std::vector<ExpectedChart> kCharts = {
      {"songs/cleared.bms", 3, true, "enabled", "disabled", "cleared-at-or-below-easy", nullptr},
      {"songs/cleared_high.bms", 9, true, "enabled", "enabled", "kept", nullptr},
      {"songs/Hard.BMS", 12, false, "enabled", "disabled", "uncleared-at-or-above-hard", nullptr},
      {"songs/mid.bms", 7, false, "enabled", "enabled", "kept", nullptr},
      {"songs/was_off.$$$", 12, false, "disabled", "disabled", "uncleared-at-or-above-hard",
       nullptr},
      {"songs/back_on.$$$", 6, false, "disabled", "enabled", "kept", nullptr},
      {"songs/no_level.bms", std::nullopt, std::nullopt, "enabled", "enabled", "no-level-line",
       nullptr},
      {"songs/minus.bms", -1, std::nullopt, "enabled", "enabled", "level-out-of-range", nullptr},
      {"songs/high.bms", 99, std::nullopt, "enabled", "enabled", "level-out-of-range", nullptr},
      {"blocked/x.$$$", std::nullopt, std::nullopt, "disabled", "disabled", "not-read",
       kReasonNameTaken},
      {"blocked/y.bms", 15, false, "enabled", "enabled", "uncleared-at-or-above-hard",
       kReasonNameTakenLetterCaseAside},
      {"odd/tab\there.bms", 1, false, "enabled", "enabled", "kept", nullptr},
      {"odd/back\\slash.bms", 1, false, "enabled", "enabled", "kept", nullptr},
      {"odd/new\nline.bms", 1, false, "enabled", "enabled", "kept", nullptr},
      {"odd/raw\x83\x41.bms", 1, false, "enabled", "enabled", "kept", nullptr},
  };
  return kCharts;
}

class CliOptionsTest : public ::testing::Test {
 protected:
  TempTree tree_;
  Platform& platform_ = testing::SystemPlatformIn(65001);
};

TEST_F(CliOptionsTest, ListsEveryDecisionKindInBothFormatsAsTheRealRunDoes) {
  WriteEveryKind(tree_, "dry");
  WriteEveryKind(tree_, "real");
  const auto before = tree_.Snapshot();
  const std::vector<std::string> levels = {"--easy", "5", "--hard", "12", "--unmatched"};
  auto args = [&](std::vector<std::string> more) {
    more.insert(more.begin(), levels.begin(), levels.end());
    return more;
  };
  Outcome tsv = RunIn(platform_,
                      args({"--dry-run", "--list-file", tree_.Path("dry.tsv"), tree_.Path("dry")}));
  Outcome dry = RunIn(platform_, args({"--dry-run", "--list=json", "--list-file",
                                       tree_.Path("dry.json"), tree_.Path("dry")}));
  ASSERT_EQ(tsv.code, 0) << tsv.err;
  ASSERT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(tree_.Snapshot().size(), before.size() + 2);  // the two list files, nothing else
  for (const auto& [path, content] : before) EXPECT_EQ(tree_.Snapshot().at(path), content);

  Outcome real = RunIn(
      platform_, args({"--list=json", "--list-file", tree_.Path("real.json"), tree_.Path("real")}));
  ASSERT_EQ(real.code, 0) << real.err;
  EXPECT_TRUE(tree_.Exists("real/songs/cleared.$$$"));
  EXPECT_TRUE(tree_.Exists("real/songs/hard.$$$"));
  EXPECT_TRUE(tree_.Exists("real/songs/back_on.bms"));
  // The report goes to standard output beside the list file, the same for both runs.
  EXPECT_EQ(dry.out.rfind("Level\tSum\tCleared\tDisabled\r\n", 0), 0u);
  EXPECT_EQ(dry.out, real.out);
  EXPECT_EQ(tsv.out, real.out);

  const json tsv_list = ReadList(tree_, "tsv", tree_.Path("dry.tsv"));
  const json dry_list = ReadList(tree_, "json", tree_.Path("dry.json"));
  const json real_list = ReadList(tree_, "json", tree_.Path("real.json"));
  EXPECT_EQ(tsv_list, dry_list);  // the same tree, listed in the same order
  EXPECT_EQ(ChartsByPath(dry_list), ChartsByPath(real_list));
  EXPECT_EQ(UnmatchedOf(real_list), UnmatchedOf(dry_list));

  const std::map<std::string, json> charts = ChartsByPath(dry_list);
  ASSERT_EQ(charts.size(), EveryKind().size());
  for (const ExpectedChart& expected : EveryKind()) {
    SCOPED_TRACE(expected.path);
    ASSERT_EQ(charts.count(Hex(expected.path)), 1u);
    const json& record = charts.at(Hex(expected.path));
    EXPECT_EQ(record["level"], expected.level ? json(*expected.level) : json(nullptr));
    EXPECT_EQ(record["cleared"], expected.cleared ? json(*expected.cleared) : json(nullptr));
    EXPECT_EQ(record["before"], expected.before);
    EXPECT_EQ(record["after"], expected.after);
    EXPECT_EQ(record["rule"], expected.rule);
    EXPECT_EQ(record["refused"], expected.refused ? json(expected.refused) : json(nullptr));
  }
  // In file order, each text once, no empty line; a chart without a level and one whose
  // restore was refused still match their lines.
  EXPECT_EQ(UnmatchedOf(dry_list),
            (std::vector<std::string>{Hex("moved\\gone.bms"), Hex("Moved\\Gone.bms")}));
}

TEST_F(CliOptionsTest, AListOnStandardOutputTakesTheReportsPlace) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 4"));
  Outcome tsv = RunIn(platform_, {"--list", tree_.Path("g")});
  ASSERT_EQ(tsv.code, 0) << tsv.err;
  EXPECT_EQ(
      tsv.out,
      "kind\tpath\tlevel\tcleared\tbefore\tafter\trule\trefused\tnew_name\tlevel_note\ttitle\t"
      "subtitle\tartist\tgenre\n"
      "chart\ta.bms\t4\tno\tenabled\tenabled\tkept\t\t\t\ttest\t\t\ttest\n");
  Outcome jsonl = RunIn(platform_, {"--list=json", "--hard", "4", tree_.Path("g")});
  ASSERT_EQ(jsonl.code, 0) << jsonl.err;
  EXPECT_EQ(
      json::parse(jsonl.out),
      json::parse(
          R"({"kind":"chart","path":"a.bms","level":4,"cleared":false,)"
          R"("before":"enabled","after":"disabled",)"
          R"("rule":"uncleared-at-or-above-hard","refused":null,"new_name":"a.$$$",)"
          R"("level_note":null,"title":"test","subtitle":null,"artist":null,"genre":"test"})"));
  EXPECT_TRUE(tree_.Exists("g/a.$$$"));
}

// The lines of a clear record that no chart matched, on standard error, in UTF-8 and in
// code page 932 (whose line holds "ソ", a character ending in the backslash's byte).
TEST_F(CliOptionsTest, UnmatchedLinesGoToStandardErrorInFileOrder) {
  struct Case {
    int code_page;
    std::string record;  // in the code page
    std::string expected_err;
  };
  const std::vector<Case> cases = {
      {65001, "曲\\譜面.bms\r\nold\\ソ.bms\r\n\r\nold\\ソ.bms\nOLD\\x.bms\r\n曲\\none.bms\r\n",
       "old\\ソ.bms\nOLD\\x.bms\n"},
      {932,
       "\x8b\xc8\\\x95\x88\x96\xca.bms\r\nold\\\x83\x5c.bms\r\n\r\nold\\\x83\x5c.bms\n"
       "OLD\\x.bms\r\n\x8b\xc8\\none.bms\r\n",
       "old\\ソ.bms\nOLD\\x.bms\n"},
      // Shift-JIS bytes in a UTF-8 record: written as they stand, as the TSV list does,
      // never as U+FFFD.
      {65001, "old\\\x83\x5c.bms\r\n", "old\\\x83\x5c.bms\n"},
      {932, "old\\\xff\xa0.bms\r\n", "old\\\xff\xa0.bms\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    TempTree tree;
    tree.Write("g/clear.dat", c.record);
    tree.Write("g/曲/譜面.BMS", Chart("#PLAYLEVEL 2"));
    tree.Write("g/曲/none.bms", Chart("#TITLE no level"));
    Outcome outcome = RunIn(testing::SystemPlatformIn(c.code_page),
                            {"--unmatched", "--no-report", tree.Path("g")});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.err, c.expected_err);
    EXPECT_EQ(outcome.out, "");
  }
}

// The single-byte Windows code pages: a clear record written in one matches the names on
// disk (UTF-8) letter case aside, which it does not under the locale's UTF-8.
TEST_F(CliOptionsTest, SingleByteCodePagesMatchTheirClearRecords) {
  struct Case {
    const char* code_page;
    std::string line;  // in that code page, capitals where the disk has small letters
    std::string dir, name;
  };
  const std::vector<Case> cases = {
      {"1252", "CAF\xc9\\\xc9T\xc9.bms", "café", "été.bms"},
      {"1250",
       "\xa3\xd3"
       "D\xaf\\\xa3\xd3"
       "D\xaf.bms",
       "łódż", "łódż.bms"},
      {"1251", "\xcf\xc5\xd1\xcd\xdf\\\xd2\xd0\xc5\xca.bms", "песня", "трек.bms"},
      {"1253", "\xd4\xd1\xc1\xc3\xcf\xd5\xc4\xc9\\\xc1.bms", "τραγουδι", "α.bms"},
      {"874", "\xe0\xbe\xc5\xa7\\A.BMS", "เพลง", "a.bms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    TempTree tree;
    tree.Write("g/clear.dat", c.line + "\r\n");
    tree.Write("g/" + c.dir + "/" + c.name, Chart("#PLAYLEVEL 2"));
    tree.Write("h/clear.dat", c.line + "\r\n");
    tree.Write("h/" + c.dir + "/" + c.name, Chart("#PLAYLEVEL 2"));
    Outcome chosen = RunIn(platform_, {"--code-page", c.code_page, "--easy", "5", "--list",
                                       "--list-file", tree.Path("list"), tree.Path("g")});
    ASSERT_EQ(chosen.code, 0) << chosen.err;
    std::string stem = c.name.substr(0, c.name.size() - 4);
    EXPECT_TRUE(tree.Exists("g/" + c.dir + "/" + stem + ".$$$")) << chosen.out;
    Outcome locale = RunIn(platform_, {"--easy", "5", tree.Path("h")});
    ASSERT_EQ(locale.code, 0) << locale.err;
    EXPECT_TRUE(tree.Exists("h/" + c.dir + "/" + c.name));
  }
}

TEST_F(CliOptionsTest, BadUsageAndBadOptionsChangeNothing) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 4"));
  const auto before = tree_.Snapshot();
  const std::string g = tree_.Path("g");
  struct Case {
    std::vector<std::string> args;
    const char* said;  // a part of the message
  };
  const std::vector<Case> cases = {
      {{"--list=xml", g}, "--list takes tsv or json"},
      {{"--list", "json", g}, "usage:"},  // the format comes only after "="
      {{"--code-page", "1234", g}, "874, 932, 936, 949, 950, 1250"},
      {{"--code-page=abc", g}, "--code-page takes one of"},
      {{"--code-page=932x", g}, "--code-page takes one of"},
      {{"--code-page", g}, "--code-page takes one of"},
      {{g, "--code-page"}, "--code-page needs a value"},
      {{"--dry-run=yes", g}, "--dry-run takes no value"},
      {{"--quiet=1", g}, "--quiet takes no value"},
      {{"--list-file=", g}, "--list-file needs a file name"},
      {{"--list=", g}, "--list takes tsv or json"},
      {{"--list-file", g}, "no game directory"},
      {{"--hard", "3", "--frobnicate", g}, "usage:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Outcome outcome = RunIn(platform_, c.args);
    EXPECT_EQ(outcome.code, 64);
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("usage: lumwick-cli"), std::string::npos);
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(tree_.Snapshot(), before);

  // A list file that cannot be opened ends the command before the run.
  Outcome no_folder =
      RunIn(platform_, {"--hard", "1", "--list-file", tree_.Path("none/list.tsv"), g});
  EXPECT_EQ(no_folder.code, 2);
  EXPECT_NE(no_folder.err.find("cannot write the list to " + tree_.Path("none/list.tsv")),
            std::string::npos)
      << no_folder.err;
  EXPECT_EQ(tree_.Snapshot(), before);
}

// "--easy=" gives the empty text (which counts as 16), not the next argument.
TEST_F(CliOptionsTest, AnEmptyValueAfterEqualsIsTheEmptyText) {
  tree_.Write("g/clear.dat", "a.bms\r\n");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 16"));
  Outcome outcome = RunIn(platform_, {"--easy=", "--no-report", tree_.Path("g")});
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_TRUE(tree_.Exists("g/a.$$$"));
}

// An option given twice takes its last value.
TEST_F(CliOptionsTest, TheLastOfARepeatedOptionCounts) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 9"));
  Outcome outcome =
      RunIn(platform_, {"--hard", "9", "--hard", "10", "--list", "--list=json", tree_.Path("g")});
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_EQ(outcome.out.rfind("{\"kind\":\"chart\"", 0), 0u) << outcome.out;
  EXPECT_TRUE(tree_.Exists("g/a.bms"));
}

// The progress line's pace: at once at the first count, then at most every tenth of a second,
// and erased completely.
TEST(ProgressLineTest, RedrawsAtMostTenTimesASecondAndErasesItself) {
  using std::chrono::milliseconds;
  std::chrono::steady_clock::time_point now{};
  std::ostringstream out;
  ProgressLine progress(out, [&] { return now; });
  struct Step {
    int at_ms;
    bool folder;
    const char* drawn;  // the line drawn then, or null
  };
  const std::vector<Step> steps = {
      {0, true, "0 charts, 1 folders, 0.0 s"},
      {30, false, nullptr},
      {99, false, nullptr},
      {100, false, "3 charts, 1 folders, 0.1 s"},
      {150, true, nullptr},
      {260, false, "4 charts, 2 folders, 0.3 s"},
      {12345, false, "5 charts, 2 folders, 12.3 s"},
  };
  std::string expected;
  for (const Step& step : steps) {
    now = std::chrono::steady_clock::time_point(milliseconds(step.at_ms));
    if (step.folder) {
      progress.FolderSeen();
    } else {
      progress.ChartSeen();
    }
    if (step.drawn) {
      std::string line = step.drawn;
      expected += "\r" + line;
      if (line.size() < 26) expected += std::string(26 - line.size(), ' ');
    }
    EXPECT_EQ(out.str(), expected) << step.at_ms;
  }
  progress.Erase();
  expected += "\r" + std::string(27, ' ') + "\r";
  EXPECT_EQ(out.str(), expected);
  progress.Erase();  // nothing on screen: nothing to erase
  EXPECT_EQ(out.str(), expected);
}

// The program under a pseudo-terminal (tests/tools/in_pty.py) shows the line on standard
// error and erases it; into a pipe, or with --quiet, nothing is shown.
TEST(CliProgressTest, ShowsTheLineOnATerminalOnly) {
  TempTree tree;
  tree.Write("g/clear.dat", "");
  for (int i = 0; i < 30; ++i) {
    tree.Write("g/pack" + std::to_string(i % 3) + "/c" + std::to_string(i) + ".bms",
               Chart("#PLAYLEVEL 3"));
  }
  const std::string cli = Quoted(LUMWICK_CLI_PATH) + " " + Quoted(tree.Path("g"));
  const std::string quiet = Quoted(LUMWICK_CLI_PATH) + " --quiet " + Quoted(tree.Path("g"));
  const std::string in_pty = std::string(LUMWICK_PYTHON) + " " +
                             Quoted(LUMWICK_TEST_TOOLS "/in_pty.py") + " " +
                             Quoted(tree.Path("out")) + " " + Quoted(tree.Path("tty")) + " ";
  ASSERT_EQ(Shell(in_pty + cli), 0);
  const std::string tty = tree.Read("tty");
  EXPECT_EQ(tree.Read("out").rfind("Level\tSum", 0), 0u);
  ASSERT_EQ(tty.rfind("\r", 0), 0u) << tty;
  EXPECT_NE(tty.find(" folders, "), std::string::npos) << tty;
  // It ends erased: blanks over the whole last line, and the cursor back at its start.
  const std::size_t last = tty.rfind('\r', tty.size() - 2);
  ASSERT_NE(last, std::string::npos);
  const std::string tail = tty.substr(last);
  EXPECT_EQ(tail, "\r" + std::string(tail.size() - 2, ' ') + "\r");
  EXPECT_GT(tail.size(), 20u);

  ASSERT_EQ(Shell(in_pty + quiet), 0);
  EXPECT_EQ(tree.Read("tty"), "");
  ASSERT_EQ(Shell(cli + " 2>&1 | cat >" + Quoted(tree.Path("piped"))), 0);
  EXPECT_EQ(tree.Read("piped"), tree.Read("out"));
}

// A player on a UTF-8 system whose game ran in code page 932 gets, with --code-page 932, the
// very run a Japanese locale gives: report, list and renamed names, byte for byte.
TEST(CliCodePageTest, CodePage932UnderUtf8EqualsTheJapaneseLocale) {
  TempTree tree;
  const std::string record = "\x8b\xc8\\\x95\x88\x96\xca.bms\r\n\x83\x5c\\\x95\x5c.BMS\r\n";
  for (const char* copy : {"chosen", "japanese", "plain"}) {
    const std::string g = std::string(copy) + "/g";
    tree.Write(g + "/clear.dat", record);
    tree.Write(g + "/曲/譜面.bms", Chart("#PLAYLEVEL 2"));
    tree.Write(g + "/ソ/表.bms", Chart("#PLAYLEVEL 3"));
    tree.Write(g + "/ソ/Ｚｅｔａ.BMS", Chart("#PLAYLEVEL 14"));
  }
  auto run = [&](const std::string& copy, const std::string& env, const std::string& options) {
    const std::string dir = tree.Path(copy);
    return Shell(env + " " + Quoted(LUMWICK_CLI_PATH) + " --easy 5 --hard 12 " + options +
                 " --list-file " + Quoted(dir + "/list") + " " + Quoted(dir + "/g") + " >" +
                 Quoted(dir + "/out") + " 2>" + Quoted(dir + "/err"));
  };
  ASSERT_EQ(run("chosen", "LC_ALL=C.UTF-8", "--code-page 932"), 0);
  ASSERT_EQ(run("japanese", "LC_ALL=ja_JP.UTF-8", ""), 0);
  ASSERT_EQ(run("plain", "LC_ALL=C.UTF-8", ""), 0);
  auto files = [&](const std::string& copy) {
    std::map<std::string, std::string> below;
    for (const auto& [path, content] : tree.Snapshot()) {
      if (path.rfind(copy + "/", 0) == 0 && path != copy + "/list") {
        below[path.substr(copy.size())] = content;
      }
    }
    return below;
  };
  EXPECT_EQ(files("chosen"), files("japanese"));
  EXPECT_EQ(ReadList(tree, "tsv", tree.Path("chosen/list")),
            ReadList(tree, "tsv", tree.Path("japanese/list")));
  EXPECT_EQ(tree.Read("chosen/err"), "");
  EXPECT_TRUE(tree.Exists("chosen/g/曲/譜面.$$$"));
  EXPECT_TRUE(tree.Exists("chosen/g/ソ/表.$$$"));
  EXPECT_TRUE(tree.Exists("chosen/g/ソ/ｚｅｔａ.$$$"));
  // Without it the Shift-JIS record matches nothing.
  EXPECT_NE(files("plain"), files("chosen"));
  EXPECT_TRUE(tree.Exists("plain/g/曲/譜面.bms"));
}

// On a terminal in Shift-JIS, --code-page 932 lists the names in code page 932, where the
// second byte of ソ, 表, 能, 予, 十, 申 and 構 is 0x5C: such a byte is part of its character and
// stays single, while a real backslash and a tab are escaped; Python, reading the list in
// code page 932, gets every name back byte for byte.
TEST(CliCodePageTest, ATsvListInCodePage932EscapesCharactersNotBytes) {
  struct Case {
    std::string name;   // on disk, UTF-8
    std::string field;  // its path field in the list, code page 932
  };
  const std::vector<Case> cases = {
      {"ソ/表.bms", "\x83\x5c/\x95\x5c.bms"},
      {"能予.bms", "\x94\x5c\x97\x5c.bms"},
      {"十.bms", "\x8f\x5c.bms"},
      {"申\\構.bms", "\x90\x5c\\\\\x8d\x5c.bms"},  // a real backslash between the two
      {"構\t.bms", "\x8d\x5c\\t.bms"},
      {"a\\b\tc.bms", "a\\\\b\\tc.bms"},
  };
  TempTree tree;
  tree.Write("g/clear.dat", "");
  for (const Case& c : cases) tree.Write("g/" + c.name, Chart("#PLAYLEVEL 3"));
  ASSERT_EQ(Shell("LC_ALL=ja_JP.SJIS " + Quoted(LUMWICK_CLI_PATH) +
                  " --code-page 932 --dry-run --list-file " + Quoted(tree.Path("list")) + " " +
                  Quoted(tree.Path("g")) + " >/dev/null 2>" + Quoted(tree.Path("err"))),
            0)
      << tree.Read("err");

  std::vector<std::string> fields, expected_fields;
  std::istringstream lines(tree.Read("list"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("chart\t", 0) == 0) fields.push_back(line.substr(6, line.find('\t', 6) - 6));
  }
  std::vector<std::string> expected_paths;
  const Platform& cp932 = testing::SystemPlatformIn(932);
  for (const Case& c : cases) {
    expected_fields.push_back(c.field);
    expected_paths.push_back(Hex(cp932.FromUtf8(c.name)));
  }
  std::ranges::sort(fields);
  std::ranges::sort(expected_fields);
  EXPECT_EQ(fields, expected_fields);

  std::vector<std::string> paths;
  for (const json& record : ReadList(tree, "tsv", tree.Path("list"), "cp932")) {
    paths.push_back(record["path"].get<std::string>());
  }
  std::ranges::sort(paths);
  std::ranges::sort(expected_paths);
  EXPECT_EQ(paths, expected_paths);
}

// Names code page 932 cannot hold (accented letters, which it shows as "?") are listed, and
// named in messages, as they are on disk: folders and charts, in both list formats, in a
// refused rename and in the path of an error met reading a hidden chart, which is read where it
// lies.
TEST(CliCodePageTest, NamesTheCodePageCannotHoldAreShownAsTheyAreOnDisk) {
  TempTree tree;
  for (const std::string g : {"g", "h"}) tree.Write(g + "/clear.dat", "");
  tree.Write("g/é.bms", Chart("#PLAYLEVEL 7"));
  tree.MakeDir("g/é.$$$");  // holds the name the chart's disable wants
  tree.Write("g/dür/表.bms", Chart("#PLAYLEVEL 7"));
  tree.Write("g/dür/Ö.bms", Chart("#PLAYLEVEL 7"));  // hidden as ö.$$$
  tree.Write("h/dür/Ü.$$$", Chart("#PLAYLEVEL 7"));  // read as it is, not restored first
  Platform& cp932 = testing::SystemPlatformIn(932);
  const std::vector<std::string> levels = {"--easy", "7", "--hard", "7"};

  auto args = [&](std::vector<std::string> extra, const std::string& g) {
    extra.insert(extra.end(), levels.begin(), levels.end());
    extra.push_back(tree.Path(g));
    return extra;
  };
  Outcome json_run = RunIn(cp932, args({"--dry-run", "--list=json", "--no-report"}, "g"));
  ASSERT_EQ(json_run.code, 0) << json_run.err;
  std::map<std::string, json> charts;
  std::istringstream records(json_run.out);
  for (std::string line; std::getline(records, line);) {
    json record = json::parse(line, nullptr, false);  // a lone surrogate does not parse
    EXPECT_FALSE(record.is_discarded()) << line;
    if (!record.is_discarded()) charts[record["path"].get<std::string>()] = record;
  }
  EXPECT_EQ(charts.count("é.bms"), 1u) << json_run.out;
  EXPECT_EQ(charts.count("dür/表.bms"), 1u) << json_run.out;
  EXPECT_EQ(charts["é.bms"]["refused"], kReasonNameTakenLetterCaseAside);
  EXPECT_EQ(charts["é.bms"]["new_name"], nullptr);
  EXPECT_EQ(charts["dür/表.bms"]["new_name"], "表.$$$");
  EXPECT_EQ(charts["dür/Ö.bms"]["new_name"], "ö.$$$");
  const std::string refusal = "cannot rename " + tree.Path("g/é.bms") + " to " +
                              tree.Path("g/é.$$$") + ": " + kReasonNameTakenLetterCaseAside;
  EXPECT_NE(json_run.err.find("a run would not rename " + tree.Path("g/é.bms") + " to " +
                              tree.Path("g/é.$$$")),
            std::string::npos)
      << json_run.err;

  // The real run: the TSV field holds the bytes on disk, the message the real names.
  Outcome tsv_run = RunIn(cp932, args({"--list=tsv", "--no-report"}, "g"));
  ASSERT_EQ(tsv_run.code, 0) << tsv_run.err;
  EXPECT_NE(tsv_run.out.find("chart\té.bms\t7\t"), std::string::npos) << tsv_run.out;
  EXPECT_NE(tsv_run.out.find("chart\tdür/"), std::string::npos) << tsv_run.out;
  EXPECT_NE(tsv_run.out.find("\tuncleared-at-or-above-hard\t\tö.$$$\t"), std::string::npos)
      << tsv_run.out;
  EXPECT_NE(tsv_run.err.find(refusal), std::string::npos) << tsv_run.err;
  EXPECT_TRUE(tree.Exists("g/dür/表.$$$"));

  // A hidden chart that cannot be read: it stays hidden, and its path is as it is on disk.
  testing::Faults faults;
  faults.open_error = [](const DirEntry& entry) { return entry.real_name == "Ü.$$$" ? 5 : 0; };
  testing::FaultPlatform failing(cp932, faults);
  Outcome error_run = RunIn(failing, args({}, "h"));
  EXPECT_EQ(error_run.code, kExitRunFailed);
  EXPECT_NE(error_run.err.find("\n" + tree.Path("h/dür/Ü.$$$") + "\n"), std::string::npos)
      << error_run.err;
  EXPECT_TRUE(tree.Exists("h/dür/Ü.$$$"));
}

}  // namespace
}  // namespace lumwick
