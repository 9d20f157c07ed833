#include "cli/cli.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <chrono>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/system.h"
#include "support/fault_platform.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::FaultPlatform;
using testing::Faults;
using testing::TempTree;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  Outcome Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = RunCli(platform_, args, out, err);
    return {code, out.str(), err.str()};
  }
  // Text as the terminal gets it from a run in the platform's code page.
  std::string InTerminal(const std::string& utf8) {
    TerminalForCodePage terminal(platform_.code_page().id);
    return Utf8ToTerminal(utf8);
  }
  TempTree tree_;
  Platform& platform_ = testing::SystemPlatformIn(65001);
};

TEST_F(CliTest, PrintsTheReportByteForByte) {
  tree_.Write("g/clear.dat", "a.bms\r\n");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 0"));
  tree_.Write("g/b.bms", Chart("#PLAYLEVEL 16"));
  Outcome outcome = Run({tree_.Path("g")});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.err, "");
  std::string expected = "Level\tSum\tCleared\tDisabled\r\n0\t1\t1\t1\r\n";
  for (int level = 1; level < 16; ++level) expected += std::to_string(level) + "\t0\t0\t0\r\n";
  expected += "16\t1\t0\t0\r\n";  // the hard level defaults to 17
  EXPECT_EQ(outcome.out, expected);
  EXPECT_TRUE(tree_.Exists("g/a.$$$"));
  EXPECT_TRUE(tree_.Exists("g/b.bms"));
}

TEST_F(CliTest, OptionsTakeTheirValueFromTheNextArgumentOrAfterEquals) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/-x.bms", Chart("#PLAYLEVEL 3"));
  Outcome outcome = Run({"--easy", "-1", "--hard=3", "--no-report", tree_.Path("g")});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(tree_.Exists("g/-x.$$$"));
  EXPECT_EQ(Run({"--no-report", "--hard", "17", "--", tree_.Path("g")}).code, 0);
  EXPECT_TRUE(tree_.Exists("g/-x.bms"));
}

TEST_F(CliTest, FailedChecksAndErrorsHaveTheirOwnExitCodes) {
  tree_.MakeDir("empty");
  Outcome missing = Run({tree_.Path("nothing")});
  EXPECT_EQ(missing.code, 1);
  // Messages are in the terminal's encoding.
  EXPECT_EQ(missing.err, InTerminal("指定されたディレクトリは存在しません\n"));
  Outcome no_clear = Run({tree_.Path("empty")});
  EXPECT_EQ(no_clear.code, 1);
  EXPECT_EQ(no_clear.err, InTerminal(tree_.Path("empty") + "\\clear.datが存在しません\n"));

  tree_.Write("bad/clear.dat", "");
  tree_.Write("bad/held.bms", Chart("#PLAYLEVEL 1"));
  Faults faults;
  faults.open_error = [](const DirEntry&) { return 32; };  // held open by another program
  FaultPlatform held(platform_, faults);
  std::ostringstream out, err;
  EXPECT_EQ(RunCli(held, {tree_.Path("bad")}, out, err), 2);
  EXPECT_EQ(out.str(), "");
  // The message as the error box shows it, then the file it is about.
  EXPECT_EQ(err.str(), InTerminal("I/O エラー (32)\n" + tree_.Path("bad/held.bms") + "\n"));
}

// A clear record that its first bytes show saved as UTF-16, or with UTF-8's byte order
// mark, is matched as the game reads it, and the run says so on standard error.
TEST_F(CliTest, WarnsOfAClearRecordSavedAsUtf16OrWithAByteOrderMark) {
  const std::string lines = "a.bms\r\n";
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  for (char c : lines) {
    little += {c, '\0'};
    big += {'\0', c};
  }
  const std::string utf16_after =
      "; the game reads it as bytes, and so does this run: none of its lines names a chart\n";
  struct Case {
    std::string record;
    std::string err;
  };
  const Case cases[] = {
      {lines, ""},
      {"\xEF\xBB\xBF" + lines,
       "lumwick-cli: clear.dat begins with a UTF-8 byte order mark; the game reads it as bytes, "
       "and so does this run: its first line names no chart\n"},
      {little, "lumwick-cli: clear.dat is UTF-16 text (little-endian)" + utf16_after},
      {big, "lumwick-cli: clear.dat is UTF-16 text (big-endian)" + utf16_after},
  };
  int game = 0;
  for (const Case& c : cases) {
    const std::string g = "g" + std::to_string(game++);
    tree_.Write(g + "/clear.dat", c.record);
    tree_.Write(g + "/a.bms", Chart("#PLAYLEVEL 3"));
    Outcome outcome = Run({"--dry-run", "--no-report", tree_.Path(g)});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.err, c.err) << g;
  }
}

TEST_F(CliTest, AnErrorNamesTheFileByTheNameItHasOnDiskThen) {
  // A disabled chart is read where it lies, whatever its name's letter case: it is never shown
  // before it is read, and one that cannot be read stays hidden, named as it is.
  struct Case {
    const char* game;  // apart from the other's in any letter case, as on Windows
    const char* listed;
    const char* on_disk_at_the_error;
  };
  for (const Case c : {Case{"g-lower", "c.$$$", "c.$$$"}, Case{"g-upper", "C.$$$", "C.$$$"}}) {
    const std::string g = c.game;
    tree_.Write(g + "/clear.dat", "");
    tree_.Write(g + "/sub/" + c.listed, Chart("#PLAYLEVEL 1"));
    Faults faults;
    faults.open_error = [](const DirEntry&) { return 5; };  // unreadable (mode 000)
    FaultPlatform unreadable(platform_, faults);
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(unreadable, {tree_.Path(g)}, out, err), 2);
    const std::string on_disk = g + "/sub/" + c.on_disk_at_the_error;
    EXPECT_TRUE(tree_.Exists(on_disk)) << on_disk;
    const std::string path_line = "\n" + InTerminal(tree_.Path(on_disk)) + "\n";
    EXPECT_TRUE(err.str().ends_with(path_line)) << err.str();
  }
}

TEST_F(CliTest, AnInterruptStopsTheRunErasesTheProgressLineAndEndsAsItAsks) {
  tree_.Write("g/clear.dat", "");
  for (const char* name : {"a", "b", "c", "d"}) {
    tree_.Write(std::string("g/p/") + name + ".bms", Chart("#PLAYLEVEL 9"));
  }
  CliSystem system;
  system.err_is_terminal = true;
  auto clock = std::chrono::steady_clock::now();
  system.now = [&] { return clock += std::chrono::seconds(1); };  // the line redraws each time
  // Ctrl-C comes once the first chart is hidden.
  system.interrupted = [&] {
    for (const auto& [name, content] : tree_.Snapshot()) {
      if (name.ends_with(".$$$")) return true;
    }
    return false;
  };
  int ended = 0;
  system.end_as_interrupted = [&] { ++ended; };
  std::ostringstream out, err;
  RunCli(platform_, {"--hard", "5", tree_.Path("g")}, out, err, system);
  EXPECT_EQ(ended, 1);
  int hidden = 0;
  for (const auto& [name, content] : tree_.Snapshot()) hidden += name.ends_with(".$$$");
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(out.str(), "");  // no report of a run cut short
  // The line was drawn, and it ends erased: blanks over it, the cursor back at its start.
  const std::string tty = err.str();
  ASSERT_NE(tty.find(" folders, "), std::string::npos) << tty;
  const std::size_t last = tty.rfind('\r', tty.size() - 2);
  ASSERT_NE(last, std::string::npos);
  const std::string tail = tty.substr(last);
  EXPECT_EQ(tail, "\r" + std::string(tail.size() - 2, ' ') + "\r");
}

// Charts laid out as real public ones are, in the encodings they come in, listed by runs in
// code pages 65001, 932 and 1252: each title, artist and genre is the chart's own text.
TEST_F(CliTest, TheListGivesEachChartsTitleArtistAndGenreAsTheChartHasThem) {
  // The header's lines as real charts order them, ended by `end`.
  auto chart = [](const std::string& end, const std::string& genre, const std::string& title,
                  const std::string& artist, const std::string& level = "#PLAYLEVEL 7") {
    return "#PLAYER 1" + end + "#GENRE " + genre + end + "#TITLE " + title + end + "#ARTIST " +
           artist + end + "#BPM 150" + end + level + end + "#RANK 2" + end + "#00111:01" + end;
  };
  // "表示" and "ＤＪ" in Shift-JIS.
  const std::string sjis_title = "\x95\x5C\x8E\xA6", sjis_artist = "\x82\x63\x82\x69";
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/sjis_crlf.bms", chart("\r\n", "Trance", sjis_title, sjis_artist));
  tree_.Write("g/sjis_lf.bms", chart("\n", "Trance", sjis_title, sjis_artist));
  tree_.Write("g/utf8_bom.bms", "\xEF\xBB\xBF\r\n" + chart("\r\n", "ジャンル", "曲名", "作曲者") +
                                    "#SUBTITLE later\r\n");
  tree_.Write("g/subtitle.bms", "#TITLE Song\r\n#SUBTITLE [HYPER]\r\n#PLAYLEVEL 9\r\n");
  tree_.Write("g/late.bms", "#PLAYLEVEL 3\r\n#TITLE late\r\n#ARTIST late\r\n");
  tree_.Write("g/cases.bms", "#title first\r\n#TITLE second\r\n#GeNrE g\r\n#PLAYLEVEL 4\r\n");
  tree_.Write("g/bytes.bms", "#TITLE \x80\xFF\r\n#PLAYLEVEL 2\r\n");
  struct Expected {
    const char* chart;
    std::string fields;  // the JSON list's last fields
  };
  for (int code_page : {65001, 932, 1252}) {
    SCOPED_TRACE(code_page);
    const std::string bytes_title = code_page == 1252 ? "€ÿ" : "\\udc80\\udcff";
    const Expected expected[] = {
        {"sjis_crlf.bms",
         R"("level_note":null,"title":"表示","subtitle":null,"artist":"ＤＪ","genre":"Trance"})"},
        {"sjis_lf.bms", R"("level_note":"lines end in LF only","title":"表示","subtitle":null,)"
                        R"("artist":"ＤＪ","genre":"Trance"})"},
        {"utf8_bom.bms", R"("level_note":null,"title":"曲名","subtitle":null,"artist":"作曲者",)"
                         R"("genre":"ジャンル"})"},
        {"subtitle.bms",
         R"("level_note":null,"title":"Song","subtitle":"[HYPER]","artist":null,"genre":null})"},
        {"late.bms",
         R"("level_note":null,"title":null,"subtitle":null,"artist":null,"genre":null})"},
        {"cases.bms",
         R"("level_note":null,"title":"first","subtitle":null,"artist":null,"genre":"g"})"},
        {"bytes.bms", R"("level_note":null,"title":")" + bytes_title +
                          R"(","subtitle":null,"artist":null,"genre":null})"},
    };
    Platform& platform = testing::SystemPlatformIn(code_page);
    std::ostringstream out, err;
    ASSERT_EQ(RunCli(platform, {"--dry-run", "--list=json", tree_.Path("g")}, out, err), 0)
        << err.str();
    const std::string list = out.str();
    for (const Expected& e : expected) {
      const std::size_t at = list.find(std::string("\"path\":\"") + e.chart + '"');
      ASSERT_NE(at, std::string::npos) << e.chart << "\n" << list;
      const std::string line = list.substr(at, list.find('\n', at) - at);
      EXPECT_NE(line.find(e.fields), std::string::npos) << line;
    }
    // The chart whose lines end in LF alone has no level line, as the game reads it.
    EXPECT_NE(list.find(R"("path":"sjis_lf.bms","level":null,"cleared":null,"before":"enabled",)"
                        R"("after":"enabled","rule":"no-level-line")"),
              std::string::npos);
    // The TSV list has the same fields at its end, in the terminal's encoding where the run's
    // code page holds them, else in UTF-8, as names are written.
    auto field = [&](const std::string& utf8) {
      if (code_page == 1252) return utf8;
      TerminalForCodePage terminal(code_page);
      return Utf8ToTerminal(utf8);
    };
    std::ostringstream tsv, tsv_err;
    ASSERT_EQ(RunCli(platform, {"--dry-run", "--list", tree_.Path("g")}, tsv, tsv_err), 0);
    const std::string row = "\tno-level-line\t\t\tlines end in LF only\t" + field("表示") + "\t\t" +
                            field("ＤＪ") + "\tTrance\n";
    EXPECT_NE(tsv.str().find("chart\tsjis_lf.bms\t\t\tenabled\tenabled" + row), std::string::npos)
        << tsv.str();
  }
}

// Texts are decoded only for a run that lists them: a run without a list reads its charts'
// headers and no more.
TEST_F(CliTest, OnlyARunWithAListDecodesTheChartsTexts) {
  class Counting : public ForwardingPlatform {
   public:
    using ForwardingPlatform::ForwardingPlatform;
    std::u16string DecodeExactly(int code_page_id, std::string_view text) const override {
      ++calls;
      return inner_.DecodeExactly(code_page_id, text);
    }
    mutable int calls = 0;
  };
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/a.bms", "#TITLE \x95\x5C\x8E\xA6\r\n#PLAYLEVEL 3\r\n");
  Counting counting(platform_);
  std::ostringstream out, err;
  ASSERT_EQ(RunCli(counting, {"--dry-run", tree_.Path("g")}, out, err), 0) << err.str();
  EXPECT_EQ(counting.calls, 0);
  ASSERT_EQ(RunCli(counting, {"--dry-run", "--list=json", tree_.Path("g")}, out, err), 0);
  EXPECT_EQ(counting.calls, 1);
  EXPECT_NE(out.str().find(R"("title":"表示")"), std::string::npos) << out.str();
}

#ifndef _WIN32  // the Windows program has its own test, under Wine
// The installed program itself: arguments, exit code and the bytes it prints.
TEST(CliBinaryTest, RunsAsAProgram) {
  TempTree tree;
  tree.Write("曲/clear.dat", "");
  tree.Write("曲/Ａ.BMS", Chart("#PLAYLEVEL 1"));
  const std::string out = tree.Path("out"), err = tree.Path("err");
  const std::string command = std::string("LC_ALL=C.UTF-8 '") + LUMWICK_CLI_PATH + "' --hard 1 '" +
                              tree.Path("曲") + "' >'" + out + "' 2>'" + err + "'";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << tree.Read("err");
  EXPECT_EQ(tree.Read("out").size(), 188u);
  EXPECT_TRUE(tree.Exists("曲/ａ.$$$"));
  status = std::system((std::string("'") + LUMWICK_CLI_PATH + "' 2>/dev/null >/dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 64);
}
#endif

// Standard output on a full disk or a closed pipe: it takes nothing.
class FullStreamBuf : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
  int sync() override { return -1; }
};

TEST_F(CliTest, AReportThatCannotBeWrittenIsAnError) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 3"));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--hard", "3", tree_.Path("g")}, {"--help"}, {"--version"}}) {
    FullStreamBuf full;
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(RunCli(platform_, args, out, err), 2) << args[0];
    EXPECT_EQ(err.str(), "lumwick-cli: cannot write to standard output\n") << args[0];
  }
  EXPECT_TRUE(tree_.Exists("g/a.$$$"));  // the renames made stay, as after any error
#ifndef _WIN32                           // the Windows program's is tested under Wine
  // The real program on a full device.
  int status = std::system(
      (std::string("'") + LUMWICK_CLI_PATH + "' --help >/dev/full 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
#endif
}

TEST_F(CliTest, DashHIsHelp) {
  Outcome outcome = Run({"-h"});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.out.rfind("usage: lumwick-cli", 0), 0u);
  // Every line ends as the system's text lines do (CR LF on Windows, where a file of the
  // help opened in Notepad must show its lines).
  const std::string line_end(platform_.TextLineEnd());
  std::size_t lines = 0, ends = 0;
  for (std::size_t at = outcome.out.find('\n'); at != std::string::npos;
       at = outcome.out.find('\n', at + 1)) {
    ++lines;
    ends += at + 1 >= line_end.size() &&
            outcome.out.compare(at + 1 - line_end.size(), line_end.size(), line_end) == 0;
  }
  EXPECT_GT(lines, 10u);
  EXPECT_EQ(ends, lines);
}

TEST_F(CliTest, BadUsageExitsWith64) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--easy"}, {"a", "b"}, {"--frobnicate", "a"}, {"--no-report=1", "a"}}) {
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.code, 64) << (args.empty() ? "" : args[0]);
    EXPECT_NE(outcome.err.find("usage: lumwick-cli"), std::string::npos);
  }
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("usage: lumwick-cli", 0), 0u);
  EXPECT_EQ(Run({"--version"}).out,
            "lumwick-cli " LUMWICK_VERSION + std::string(platform_.TextLineEnd()));
}

TEST_F(CliTest, RefusedRenamesAreToldOnStandardError) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/tune.bms", Chart("#PLAYLEVEL 9"));
  tree_.Write("g/TUNE.$$$", Chart("#PLAYLEVEL 2"));
  Outcome outcome = Run({"--no-report", "--hard", "9", tree_.Path("g")});
  EXPECT_EQ(outcome.code, 0);
  // Each entry by its real path: the refused restore is TUNE.$$$, not its lowercased name.
  EXPECT_NE(outcome.err.find("cannot rename " + tree_.Path("g/TUNE.$$$") + " to " +
                             tree_.Path("g/tune.bms") + ": "),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("cannot rename " + tree_.Path("g/tune.bms") + " to " +
                             tree_.Path("g/tune.$$$") + ": "),
            std::string::npos)
      << outcome.err;
}

// An argument reaches the run in the run's code page exactly, or not at all: a character the
// code page lacks is never replaced by a look-alike ("１２" by "12") or by "?". (The arguments
// here are UTF-8: Windows gives them so, and the tests' terminal is UTF-8.)
TEST(ArgumentInCodePageTest, ConvertsWithoutBestFit) {
  const struct {
    int code_page;
    std::string arg;
    std::optional<std::string> text;
  } cases[] = {
      {1252, "１２", std::nullopt},
      {932, "１２", "\x82\x50\x82\x51"},
      {65001, "１２", "１２"},
      {1252, "café", "caf\xe9"},
      {1252, "C:\\ゲーム5\\BM98 データ", std::nullopt},
      {932, "C:\\ゲーム5\\BM98 データ",
       "C:\\\x83\x51\x81\x5b\x83\x80"
       "5\\BM98 \x83\x66\x81\x5b\x83\x5e"},
      {932, "café", std::nullopt},
      {1252, "-3", "-3"},
      {932, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArgumentInCodePage(testing::SystemPlatformIn(c.code_page), c.arg), c.text)
        << c.code_page << " " << c.arg;
  }
}

}  // namespace
}  // namespace lumwick
