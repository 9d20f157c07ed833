// How the command line's arguments become options: a value is exactly the next argument,
// whatever it holds, and never takes another option's place.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_options.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::TempTree;

struct EmptyValueCase {
  std::vector<std::string> args;
  std::optional<CliOptions> expected;  // nullopt: bad usage
};

CliOptions With(void (*change)(CliOptions&)) {
  CliOptions options;
  options.game_dir = "DIR";
  options.dry_run = true;
  change(options);
  return options;
}

TEST(CliArgumentsTest, AnEmptyValueIsTheEmptyTextAndNeverSwallowsTheNextOption) {
  const EmptyValueCase kCases[] = {
      {{"--easy", "", "--dry-run", "--hard", "5", "DIR"}, With([](CliOptions& o) {
         o.easy = "";
         o.hard = "5";
       })},
      {{"--hard", "", "--dry-run", "--easy", "5", "DIR"}, With([](CliOptions& o) {
         o.hard = "";
         o.easy = "5";
       })},
      {{"--easy=", "--dry-run", "--hard", "5", "DIR"}, With([](CliOptions& o) {
         o.easy = "";
         o.hard = "5";
       })},
      {{"DIR", "--hard", "", "--dry-run"}, With([](CliOptions& o) { o.hard = ""; })},
      // A value that looks like an option is still the value.
      {{"--easy", "--dry-run", "--dry-run", "DIR"},
       With([](CliOptions& o) { o.easy = "--dry-run"; })},
      {{"--easy=--hard", "--dry-run", "DIR"}, With([](CliOptions& o) { o.easy = "--hard"; })},
      // Options whose empty value is no usable value are bad usage, not a shifted line.
      {{"--list-file", "", "--dry-run", "DIR"}, std::nullopt},
      {{"--list-file=", "--dry-run", "DIR"}, std::nullopt},
      {{"--code-page", "", "--dry-run", "DIR"}, std::nullopt},
      {{"--code-page=", "--dry-run", "DIR"}, std::nullopt},
      {{"--list=", "--dry-run", "DIR"}, std::nullopt},
      {{"--dry-run", "DIR", "--easy"}, std::nullopt},
  };
  for (const EmptyValueCase& c : kCases) {
    std::string args;
    for (const std::string& arg : c.args) args += " [" + arg + "]";
    std::string error;
    std::optional<CliOptions> parsed = ParseCliOptions(c.args, &error);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << args << ": " << error;
    if (parsed) {
      EXPECT_TRUE(*parsed == *c.expected) << args;
    }
  }
}

TEST(CliArgumentsTest, AnEmptyLevelBeforeDryRunRenamesNothing) {
  TempTree tree;
  tree.Write("g/clear.dat", "song.bms\r\n");
  tree.Write("g/Song.BMS", Chart("#PLAYLEVEL 16"));
  tree.Write("g/list.bms", Chart("#PLAYLEVEL 3"));
  const auto before = tree.Snapshot();
  std::ostringstream out, err;
  // The empty easy level counts as 16: the cleared level-16 chart would be disabled.
  int code = RunCli(testing::SystemPlatformIn(65001),
                    {"--easy", "", "--dry-run", "--hard", "5", "--list", tree.Path("g")}, out, err);
  EXPECT_EQ(code, 0) << err.str();
  EXPECT_EQ(tree.Snapshot(), before);
  EXPECT_NE(out.str().find("Song.BMS\t16\tyes\tenabled\tdisabled"), std::string::npos) << out.str();

  std::ostringstream out2, err2;
  code = RunCli(testing::SystemPlatformIn(65001), {"--list-file", "", "--dry-run", tree.Path("g")},
                out2, err2);
  EXPECT_EQ(code, kExitUsage);
  EXPECT_EQ(tree.Snapshot(), before);
}

TEST(CliArgumentsTest, AnArgumentTheCodePageCannotHoldIsBadUsage) {
  TempTree tree;
  tree.Write("g/clear.dat", "");
  tree.Write("g/a.bms", Chart("#PLAYLEVEL 12"));
  const auto before = tree.Snapshot();
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* named;  // the argument the message names
  };
  const Case kCases[] = {
      // Full-width digits: no number in a code page that holds them, none at all in 1252.
      {{"--code-page", "932", "--easy", "１２", "--dry-run"}, kExitOk, nullptr},
      {{"--code-page", "1252", "--easy", "１２", "--dry-run"}, kExitUsage, "--easy"},
      {{"--code-page", "1252", "--hard", "ゲーム", "--dry-run"}, kExitUsage, "--hard"},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = c.args;
    args.push_back(tree.Path("g"));
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(testing::SystemPlatformIn(65001), args, out, err), c.code) << err.str();
    if (c.named) {
      EXPECT_NE(err.str().find(std::string(c.named) + " holds"), std::string::npos) << err.str();
    }
  }
  EXPECT_EQ(tree.Snapshot(), before);
}

}  // namespace
}  // namespace lumwick
