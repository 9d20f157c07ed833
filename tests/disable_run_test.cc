#include "run/disable_run.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "run/errors.h"
#include "support/fault_platform.h"
#include "support/recording_front_end.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::FaultPlatform;
using testing::Faults;
using testing::RecordingFrontEnd;
using testing::TempTree;
using Events = std::vector<std::string>;

// The report line of one level.
std::string LineOf(const std::string& report, int level) {
  // The search includes the line break before the level, so level 5 can't match inside the row for
  // 15 or in a count column. The level must have a row in the report.
  std::size_t at = report.find("\r\n" + std::to_string(level) + "\t");
  return report.substr(at + 2, report.find("\r\n", at + 2) - at - 2);
}

// Both Run overloads share front_end_, so events from an earlier run stay in the log until a test
// clears them. Code page 65001 is UTF-8, which lets the expected messages be plain literals.
class DisableRunTest : public ::testing::Test {
 protected:
  RunResult Run(Platform& platform) { return PerformDisableRun(platform, front_end_); }
  RunResult Run() { return Run(platform_); }

  TempTree tree_;
  Platform& platform_ = testing::SystemPlatformIn(65001);
  RecordingFrontEnd front_end_;
};

TEST_F(DisableRunTest, ChecksTheDirectoryAndTheClearRecordFirst) {
  tree_.Write("file", "x");
  tree_.MakeDir("noclear");
  // Here clear.dat is a directory, which must count as no clear record at all.
  tree_.MakeDir("dirclear/clear.dat");
  tree_.Write("dirclear/a.bms", Chart("#PLAYLEVEL 1"));
  const std::string no_dir = "指定されたディレクトリは存在しません";
  const struct {
    std::string game_dir;
    std::string notice;
  } cases[] = {
      {"", no_dir},
      {tree_.Path("file"), no_dir},
      {tree_.Path("missing"), no_dir},
      {tree_.Path("noclear"), tree_.Path("noclear") + "\\clear.datが存在しません"},
      {tree_.Path("dirclear"), tree_.Path("dirclear") + "\\clear.datが存在しません"},
  };
  for (const auto& c : cases) {
    // A fresh front end for each case, so that an empty log speaks for this case alone.
    RecordingFrontEnd front_end;
    front_end.game_dir = c.game_dir;
    RunResult result = PerformDisableRun(platform_, front_end);
    EXPECT_EQ(result.kind, RunResult::Kind::kNotice) << c.game_dir;
    EXPECT_EQ(result.message, c.notice);
    EXPECT_TRUE(front_end.events.empty()) << c.game_dir;
  }
  EXPECT_TRUE(tree_.Exists("dirclear/a.bms"));
}

TEST_F(DisableRunTest, RunsTheWalkWithButtonsDisabledThenReports) {
  tree_.Write("g/clear.dat", "song\\b.bms\r\nsong\\a.bms\r\n");
  tree_.Write("g/song/a.bms", Chart("#PLAYLEVEL 5"));
  tree_.Write("g/song/b.bms", Chart("#PLAYLEVEL 5"));
  tree_.Write("g/song/c.bms", Chart("#PLAYLEVEL 12"));
  front_end_.game_dir = tree_.Path("g");
  front_end_.easy = "5";
  front_end_.hard = "12";
  EXPECT_EQ(Run().kind, RunResult::Kind::kDone);
  EXPECT_EQ(front_end_.events, (Events{"disable", "enable", "report"}));
  // The columns are level, sum, cleared and disabled. Both limits are inclusive: cleared level 5
  // is hidden at easy 5, and uncleared level 12 at hard 12.
  EXPECT_EQ(LineOf(front_end_.report, 5), "5\t2\t2\t2");
  EXPECT_EQ(LineOf(front_end_.report, 12), "12\t1\t0\t1");
  // A 28-byte header, ten 9-byte rows for levels 0 to 9 and seven 10-byte rows for 10 to 16: 28 +
  // 90 + 70 = 188.
  EXPECT_EQ(front_end_.report.size(), 188u);

  front_end_.events.clear();
  front_end_.report_wanted = false;
  // No chart here has a level of -1 or less, so the cleared charts hidden by the first run are
  // brought back.
  front_end_.easy = "-1";
  Run();
  EXPECT_EQ(front_end_.events, (Events{"disable", "enable"}));
  EXPECT_TRUE(tree_.Exists("g/song/a.bms"));
}

// A front end whose start fails after it showed itself busy (a window that asks the system
// for something as the run starts) is shown idle again, and the failure goes on to its
// boundary; nothing is renamed.
TEST_F(DisableRunTest, AStartThatFailsMidwayEndsTheBusyTimeToo) {
  struct FailingStart : RecordingFrontEnd {
    void WalkStarting() override {
      RecordingFrontEnd::WalkStarting();
      throw std::runtime_error("boom");
    }
  } front_end;
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 12"));
  front_end.game_dir = tree_.Path("g");
  front_end.hard = "12";
  EXPECT_THROW(PerformDisableRun(platform_, front_end), std::runtime_error);
  EXPECT_EQ(front_end.events, (Events{"disable", "enable"}));
  EXPECT_TRUE(front_end.buttons_enabled);
  EXPECT_TRUE(tree_.Exists("g/a.bms"));
}

TEST_F(DisableRunTest, LevelTextsThatAreNoNumbersFallBack) {
  tree_.Write("g/clear.dat", "top.bms");
  tree_.Write("g/top.bms", Chart("#PLAYLEVEL 16"));  // cleared: disabled at easy level 16
  tree_.Write("g/low.bms", Chart("#PLAYLEVEL 1"));   // uncleared: disabled at hard level 1
  front_end_.game_dir = tree_.Path("g");
  front_end_.easy = "sixteen";
  front_end_.hard = "";
  Run();
  EXPECT_TRUE(tree_.Exists("g/top.$$$"));
  EXPECT_TRUE(tree_.Exists("g/low.$$$"));
}

TEST_F(DisableRunTest, AFinalBackslashDoublesInEveryPathAndStillMatches) {
  tree_.Write("g/clear.dat", "Song\\A.bms\r\n");
  tree_.Write("g/song/a.bms", Chart("#PLAYLEVEL 3"));
  // The clear record also spells the chart in another letter case than the disk does. The cleared
  // count of 1 below shows that neither this nor the extra backslash prevents the match.
  front_end_.game_dir = tree_.Path("g") + "\\";
  front_end_.easy = "3";
  Run();
  EXPECT_EQ(LineOf(front_end_.report, 3), "3\t1\t1\t1");
  EXPECT_TRUE(tree_.Exists("g/song/a.$$$"));
}

// The record as UTF-16 text, with its byte order mark, as Notepad saves "Unicode".
std::string Utf16(std::string_view ascii, bool big_endian) {
  std::string text = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    text += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return text;
}

// A clear record saved as UTF-16 or with UTF-8's byte order mark is read as the game reads
// it, byte for byte, and the run says what its first bytes are: no line of UTF-16 names a
// chart, and the mark's bytes keep the first line from naming one.
TEST_F(DisableRunTest, TellsAClearRecordSavedAsUtf16OrWithAByteOrderMark) {
  const std::string lines = "a.bms\r\nb.bms\r\n";
  struct Case {
    const char* what;
    std::string record;
    ClearRecordEncoding encoding;
    bool a_cleared;
    bool b_cleared;
  };
  const Case cases[] = {
      {"plain", lines, ClearRecordEncoding::kPlain, true, true},
      {"a mark below the first line",
       "a.bms\r\n\xEF\xBB\xBF"
       "b.bms\r\n",
       ClearRecordEncoding::kPlain, true, false},
      {"half a mark", "\xFF" + lines, ClearRecordEncoding::kPlain, false, true},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + lines, ClearRecordEncoding::kUtf8WithMark, false,
       true},
      {"UTF-16 little-endian", Utf16(lines, false), ClearRecordEncoding::kUtf16LittleEndian, false,
       false},
      {"UTF-16 big-endian", Utf16(lines, true), ClearRecordEncoding::kUtf16BigEndian, false, false},
  };
  int game = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string g = "g" + std::to_string(game++);
    tree_.Write(g + "/clear.dat", c.record);
    tree_.Write(g + "/a.bms", Chart("#PLAYLEVEL 3"));
    tree_.Write(g + "/b.bms", Chart("#PLAYLEVEL 3"));
    RecordingFrontEnd front_end;
    front_end.game_dir = tree_.Path(g);
    front_end.easy = "3";  // a cleared chart is hidden
    RunResult result = PerformDisableRun(platform_, front_end);
    EXPECT_EQ(result.kind, RunResult::Kind::kDone);
    EXPECT_EQ(result.clear_record_encoding, c.encoding);
    EXPECT_EQ(tree_.Exists(g + "/a.$$$"), c.a_cleared);
    EXPECT_EQ(tree_.Exists(g + "/b.$$$"), c.b_cleared);
  }

  // An error that ends the run takes nothing of what it was told.
  tree_.Write("bad/clear.dat", Utf16(lines, false));
  tree_.Write("bad/a.bms", Chart("#PLAYLEVEL 3"));
  Faults faults;
  faults.open_error = [](const DirEntry&) { return 32; };
  FaultPlatform held(platform_, faults);
  front_end_.game_dir = tree_.Path("bad");
  RunResult result = Run(held);
  EXPECT_EQ(result.kind, RunResult::Kind::kError);
  EXPECT_EQ(result.clear_record_encoding, ClearRecordEncoding::kUtf16LittleEndian);
}

TEST_F(DisableRunTest, AClearRecordThatCannotBeOpenedEndsTheRunBeforeTheWalk) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 3"));
  Faults faults;
  // The file exists, so the run passes the check for a missing record and fails only on reading
  // it, with a different message and before the buttons are touched.
  faults.read_whole_file_error = 32;
  FaultPlatform platform(platform_, faults);
  front_end_.game_dir = tree_.Path("g");
  RunResult result = Run(platform);
  EXPECT_EQ(result.kind, RunResult::Kind::kError);
  EXPECT_EQ(result.message, "ファイル " + tree_.Path("g") + "\\clear.dat は開けません");
  EXPECT_TRUE(front_end_.events.empty());
  EXPECT_TRUE(tree_.Exists("g/a.bms"));
}

TEST_F(DisableRunTest, AnErrorInTheWalkEnablesTheButtonsAndMakesNoReport) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 3"));
  Faults faults;
  // Opening any chart fails with code 5, after the buttons are disabled. They must be enabled
  // again even though the run ends in an error.
  faults.open_error = [](const DirEntry&) { return 5; };
  FaultPlatform platform(platform_, faults);
  front_end_.game_dir = tree_.Path("g");
  RunResult result = Run(platform);
  EXPECT_EQ(result.kind, RunResult::Kind::kError);
  EXPECT_EQ(result.message, "ファイルへのアクセスが拒否されました");
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(result.path, tree_.Path("g/a.bms"));  // the file on disk, named as it is there
  EXPECT_EQ(front_end_.events, (Events{"disable", "enable"}));
  EXPECT_TRUE(front_end_.buttons_enabled);
}

// A run renames only the charts whose state changes: run again with the same levels, it
// renames nothing and reports the same, where the steps (kept for comparison) restore every
// hidden chart and hide it again. A chart whose letter case the steps change still gets it.
TEST_F(DisableRunTest, ARepeatRunRenamesOnlyWhatChanges) {
  struct Mode {
    bool step_by_step;
    // Step by step, the two hidden charts are each restored and hidden again: 2 x 2 = 4.
    int repeat_renames;
  };
  for (const Mode mode : {Mode{false, 0}, Mode{true, 4}}) {
    const std::string g = mode.step_by_step ? "steps" : "net";
    tree_.Write(g + "/clear.dat", "a\\easy.bms\r\n");
    tree_.Write(g + "/a/easy.bms", Chart("#PLAYLEVEL 2"));   // cleared and easy: hidden
    tree_.Write(g + "/a/Hard.BMS", Chart("#PLAYLEVEL 12"));  // uncleared and hard: hidden
    tree_.Write(g + "/a/mid.bms", Chart("#PLAYLEVEL 7"));    // kept
    tree_.Write(g + "/a/Old.$$$", Chart("#PLAYLEVEL 7"));    // brought back as old.bms
    int renames = 0;
    Faults faults;
    // The hook refuses nothing; it counts each rename asked for and lets it go ahead.
    faults.refuse_rename = [&](const DirEntry&, const std::string&) {
      ++renames;
      return std::string();
    };
    FaultPlatform counting(platform_, faults);
    RecordingFrontEnd front_end;
    front_end.game_dir = tree_.Path(g);
    front_end.easy = "3";
    front_end.hard = "10";
    RunOptions options;
    options.step_by_step = mode.step_by_step;
    ASSERT_EQ(PerformDisableRun(counting, front_end, options).kind, RunResult::Kind::kDone);
    EXPECT_EQ(renames, 3) << g;  // easy and Hard hidden, Old restored
    const std::string first_report = front_end.report;
    const auto after_first = tree_.Snapshot();

    renames = 0;
    ASSERT_EQ(PerformDisableRun(counting, front_end, options).kind, RunResult::Kind::kDone);
    EXPECT_EQ(renames, mode.repeat_renames) << g;
    EXPECT_EQ(front_end.report, first_report) << g;
    // Names and contents must both be unchanged, so the four renames of the stepwise mode have to
    // cancel out exactly.
    EXPECT_EQ(tree_.Snapshot(), after_first) << g;
    EXPECT_TRUE(tree_.Exists(g + "/a/hard.$$$")) << g;
  }
}

}  // namespace
}  // namespace lumwick
