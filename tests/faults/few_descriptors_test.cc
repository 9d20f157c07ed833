// Runs under a low limit of open files, as a user's shell may set it: a folder the walk
// cannot open for want of descriptors ends the run with an error naming it, never a run
// that leaves it out; read-ahead takes no descriptor the walk needs; and a folder the
// system will not list is still passed over.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "faults/report_counts.h"
#include "platform/posix/posix_platform.h"
#include "read_ahead/read_ahead.h"
#include "run/errors.h"
#include "support/read_ahead_platform.h"
#include "support/temp_tree.h"

namespace lumwick::faults {
namespace {

using lumwick::testing::Chart;
using lumwick::testing::ReadAheadPlatform;
using lumwick::testing::TempTree;

struct Outcome {
  int code = -1;
  std::string out, err;
};

// The exit code of `body` run in a child process that holds only the standard descriptors,
// with both its limits of open files set to `limit` (0: left as they are), so that nothing
// can raise it again; 77 when the limit cannot be set, -1 when the child did not exit.
int InChild(rlim_t limit, const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    close_range(3, ~0u, 0);
    if (limit != 0) {
      struct rlimit files = {limit, limit};
      if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(77);
    }
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// What a child must do before its run; false to skip the test.
using Setup = bool (*)(const TempTree& tree);

// lumwick-cli's run in such a child.
Outcome RunInChild(Platform& platform, const TempTree& tree, const std::vector<std::string>& args,
                   rlim_t limit, Setup setup = nullptr) {
  Outcome outcome;
  outcome.code = InChild(limit, [&] {
    if (setup != nullptr && !setup(tree)) return 77;
    std::ostringstream out, err;
    int code = lumwick::RunCli(platform, args, out, err);
    std::ofstream(tree.Path("out")) << out.str();
    std::ofstream(tree.Path("err")) << err.str();
    return code;
  });
  if (outcome.code == 77 || outcome.code == -1) return outcome;
  outcome.out = tree.Read("out");
  outcome.err = tree.Read("err");
  std::remove(tree.Path("out").c_str());
  std::remove(tree.Path("err").c_str());
  return outcome;
}

std::string Chain(int depth) {
  std::string path;
  for (int i = 0; i < depth; ++i) path += "/d";
  return path;
}

class FewDescriptorsTest : public ::testing::Test {
 protected:
  TempTree tree_;
  posix::PosixPlatform system_{65001, "en_US"};
};

// Forty folders deep, one listing open per level: 24 descriptors end the run at a folder
// halfway down, by name; a limit that holds the whole depth walks it to the bottom.
TEST_F(FewDescriptorsTest, AFolderOutOfReachOfTheLimitEndsTheRunNamingIt) {
  constexpr int kDepth = 40;
  const std::string message = "オープンしたファイルが多すぎます.\n";
  ReadAheadPlatform platform(system_, ReadAheadStart::kNever);
  for (rlim_t limit : {rlim_t{24}, rlim_t{256}}) {
    SCOPED_TRACE(limit);
    TempTree tree;
    tree.Write("g/clear.dat", "");
    tree.Write("g/top.bms", Chart("#PLAYLEVEL 3"));
    tree.Write("g" + Chain(kDepth) + "/deep.bms", Chart("#PLAYLEVEL 3"));
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime checks memory through a pipe of its own, which it cannot make
    // once the walk holds every descriptor, and then reports a fault that is not there.
    if (limit == 24) continue;
#endif
    Outcome run = RunInChild(platform, tree, {"--hard", "9", tree.Path("g")}, limit);
    if (limit == 256) {
      EXPECT_EQ(run.code, kExitOk) << run.err;
      EXPECT_EQ(LevelOf(run.out, 3), (Counts{2, 0, 0}));
      continue;
    }
    ASSERT_EQ(run.code, kExitRunFailed) << run.out;
    ASSERT_EQ(run.err.rfind(message, 0), 0u) << run.err;
    // The folder named is one on the way down, below the game directory and above the chart.
    std::string named = run.err.substr(message.size());
    ASSERT_FALSE(named.empty());
    ASSERT_EQ(named.back(), '\n');
    named.pop_back();
    bool on_the_way = false;
    for (int depth = 1; depth <= kDepth; ++depth)
      on_the_way |= named == tree.Path("g") + Chain(depth);
    EXPECT_TRUE(on_the_way) << named;
    EXPECT_EQ(run.out, "");
  }
}

// Drops the powers that let root read any folder whatever its mode.
bool ObeyFileModes(const TempTree& tree) {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const unsigned dac = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  data[0].effective &= ~dac;
  if (syscall(SYS_capset, &header, data) != 0) return false;
  // The folder must now be closed to this process, or the test shows nothing.
  int fd = open(tree.Path("g/locked").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd < 0 && errno == EACCES;
}

// A folder that may not be listed is no shortage of the program's: it is passed over, with
// or without a low limit, and the rest of the run goes on.
TEST_F(FewDescriptorsTest, AFolderThatMayNotBeListedIsStillPassedOver) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/locked/hidden.bms", Chart("#PLAYLEVEL 3"));
  tree_.Write("g/open/seen.bms", Chart("#PLAYLEVEL 3"));
  const std::string locked = tree_.Path("g/locked");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  struct Reopen {
    std::string path;
    ~Reopen() { chmod(path.c_str(), 0755); }
  } reopen{locked};
  ReadAheadPlatform platform(system_, ReadAheadStart::kNever);
  for (rlim_t limit : {rlim_t{0}, rlim_t{24}}) {
    Outcome run =
        RunInChild(platform, tree_, {"--hard", "1", tree_.Path("g")}, limit, ObeyFileModes);
    if (run.code == 77) GTEST_SKIP() << "the folder cannot be closed to the test";
    EXPECT_EQ(run.code, kExitOk) << limit << ": " << run.err;
    EXPECT_EQ(LevelOf(run.out, 3), (Counts{1, 0, 1})) << limit;
    EXPECT_TRUE(tree_.Exists("g/open/seen.$$$"));
    ASSERT_EQ(rename(tree_.Path("g/open/seen.$$$").c_str(), tree_.Path("g/open/seen.bms").c_str()),
              0);
  }
  ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
  EXPECT_TRUE(tree_.Exists("g/locked/hidden.bms"));
}

// A tree of some thousands of charts, some cleared, in folders up to eight deep: the walk
// holds as many listings as the pool of old held rings and files.
void WriteSongs(const TempTree& tree, const std::string& game) {
  std::string record;
  for (int pack = 0; pack < 30; ++pack) {
    const std::string folder =
        "Pack" + std::to_string(pack) + (pack % 3 == 0 ? "/a/b/c/d/e/f/Extra" : "");
    for (int song = 0; song < 70; ++song) {
      const std::string name = "song" + std::to_string(song) + (song % 5 == 0 ? ".$$$" : ".bms");
      tree.Write(game + "/" + folder + "/" + name,
                 Chart("#PLAYLEVEL " + std::to_string((pack + song) % 20)));
      if (song % 4 == 0) {
        std::string line = folder + "/song" + std::to_string(song) + ".bms\r\n";
        for (char& c : line) c = c == '/' ? '\\' : c;
        record += line;
      }
    }
  }
  tree.Write(game + "/clear.dat", record);
}

// Every entry below `game`, by its path there, with its content.
std::map<std::string, std::string> Below(const TempTree& tree, const std::string& game) {
  std::map<std::string, std::string> files;
  for (const auto& [path, content] : tree.Snapshot()) {
    if (path.rfind(game + "/", 0) == 0) files[path.substr(game.size())] = content;
  }
  return files;
}

// Under a limit the walk needs nearly all of, read-ahead starts no pool at all; with plenty
// free, it does.
TEST_F(FewDescriptorsTest, ReadAheadStartsNoPoolUnderALowLimit) {
  tree_.Write("g/a/song.bms", Chart("#PLAYLEVEL 3"));
  ReadAheadPlatform fetching(system_, ReadAheadStart::kAtOnce);
  for (rlim_t limit : {rlim_t{24}, rlim_t{32}, rlim_t{128}, rlim_t{1024}}) {
    const int running = InChild(limit, [&] {
      ReadAhead read_ahead(fetching, tree_.Path("g"));
      return read_ahead.running() ? 1 : 0;
    });
    EXPECT_EQ(running, limit >= 1024 ? 1 : 0) << limit;
  }
}

// Read-ahead started at once, as on a cold cache, under limits too low for its whole pool:
// the run ends as the run without it does, on the same tree.
TEST_F(FewDescriptorsTest, ReadAheadLeavesTheWalkTheDescriptorsItNeeds) {
  WriteSongs(tree_, "plain");
  ReadAheadPlatform plain(system_, ReadAheadStart::kNever);
  const std::vector<std::string> options = {"--easy", "4", "--hard", "15"};
  std::vector<std::string> args = options;
  args.push_back(tree_.Path("plain"));
  Outcome expected = RunInChild(plain, tree_, args, 0);
  ASSERT_EQ(expected.code, kExitOk) << expected.err;
  ReadAheadPlatform fetching(system_, ReadAheadStart::kAtOnce);
  for (rlim_t limit : {rlim_t{24}, rlim_t{32}, rlim_t{64}, rlim_t{256}}) {
    SCOPED_TRACE(limit);
    const std::string game = "fetched" + std::to_string(limit);
    WriteSongs(tree_, game);
    args = options;
    args.push_back(tree_.Path(game));
    Outcome run = RunInChild(fetching, tree_, args, limit);
    EXPECT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, expected.err);
    EXPECT_EQ(Below(tree_, game), Below(tree_, "plain"));
  }
}

}  // namespace
}  // namespace lumwick::faults
