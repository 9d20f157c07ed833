// Hostile trees and input: link loops, 10,000 nested directories, huge charts, a clear.dat
// of a million lines, names that are no UTF-8, and names holding "\" or ":". Each run ends
// as the rules say, in bounded time and memory, and loses nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "faults/inventory.h"
#include "faults/report_counts.h"
#include "platform/posix/posix_platform.h"
#include "platform/system.h"
#include "run/play_level.h"
#include "support/fault_platform.h"
#include "support/read_ahead_platform.h"
#include "support/temp_tree.h"

namespace lumwick::faults {
namespace {

using lumwick::testing::Chart;
using lumwick::testing::TempTree;

class HostileTreeTest : public ::testing::Test {
 protected:
  int Run(Platform& platform, const std::vector<std::string>& args) {
    std::ostringstream out, err;
    before_ = TakeInventory(tree_.root());
    int code = lumwick::RunCli(platform, args, out, err);
    after_ = TakeInventory(tree_.root());
    out_ = out.str();
    err_ = err.str();
    return code;
  }
  int Run(const std::vector<std::string>& args) { return Run(platform_, args); }

  // Calls `check` with the platform listing in each order, on a tree that `make` writes anew
  // each time.
  template <typename MakeFn, typename CheckFn>
  void InEveryOrder(MakeFn&& make, CheckFn&& check) {
    for (const lumwick::testing::ListingOrder& order : lumwick::testing::TestOrders()) {
      SCOPED_TRACE("listed " + order.Name());
      for (const auto& entry : std::filesystem::directory_iterator(tree_.root())) {
        std::filesystem::remove_all(entry.path());
      }
      make();
      lumwick::testing::Faults faults;
      faults.order = order;
      lumwick::testing::FaultPlatform ordered(platform_, faults);
      check(ordered);
    }
  }

  TempTree tree_;
  posix::PosixPlatform system_{65001, "en_US"};
  // Fetching ahead beside every walk: loops, deep trees and odd names must not trip it.
  lumwick::testing::ReadAheadPlatform platform_{system_, ReadAheadStart::kAtOnce};
  Inventory before_, after_;
  std::string out_, err_;
};

TEST_F(HostileTreeTest, LinkLoopsEndAndEveryChartCountsOnce) {
  InEveryOrder(
      [&] {
        tree_.Write("g/clear.dat", "");
        tree_.Write("g/a/one.bms", Chart("#PLAYLEVEL 4"));
        tree_.Write("g/a/b/two.bms", Chart("#PLAYLEVEL 4"));
        tree_.Symlink("../..", "g/a/b/up");  // back to g
        tree_.Symlink(".", "g/a/self");
        tree_.Symlink("y.bms", "g/x.bms");  // a loop of links: neither file nor directory
        tree_.Symlink("x.bms", "g/y.bms");
        tree_.Symlink("../a", "g/c/again");  // a second way into a: walked as g/a only
      },
      [&](Platform& platform) {
        EXPECT_EQ(Run(platform, {"--hard", "1", tree_.Path("g")}), kExitOk) << err_;
        EXPECT_EQ(LevelOf(out_, 4), (Counts{2, 0, 2}));
        EXPECT_TRUE(tree_.Exists("g/a/one.$$$"));
        EXPECT_TRUE(tree_.Exists("g/a/b/two.$$$"));
        EXPECT_TRUE(tree_.Exists("g/x.bms"));
        EXPECT_TRUE(NothingLost(NameRules::kUtf8, before_, after_));
      });
}

// A pack linked into a second folder is decided once, by its own path, whichever folder the
// file system lists first; one linked in from outside is walked once however often it is
// linked.
TEST_F(HostileTreeTest, ALinkedPackIsWalkedOnceByItsOwnPath) {
  InEveryOrder(
      [&] {
        for (const char* top : {"g1", "g2"}) {
          std::string g = top;
          tree_.Write(g + "/clear.dat", "A\\cleared.bms\r\n");
          tree_.Write(g + "/A/cleared.bms", Chart("#PLAYLEVEL 2"));
          tree_.Write(g + "/A/open.bms", Chart("#PLAYLEVEL 9"));
        }
        tree_.Symlink("../A", "g1/B/linkA");  // listed before or after A: the name decides nothing
        tree_.Symlink("../A", "g2/0/linkA");
        tree_.Write("out/shared.bms", Chart("#PLAYLEVEL 9"));
        for (const char* top : {"g1", "g2"}) {
          std::string g = top;
          tree_.Symlink("../../out", g + "/B/out1");
          tree_.Symlink("../../out", g + "/B/out2");
        }
      },
      [&](Platform& platform) {
        for (const char* top : {"g1", "g2"}) {
          std::string g = top;
          ASSERT_EQ(Run(platform, {"--easy", "2", "--hard", "17", tree_.Path(g)}), kExitOk) << err_;
          EXPECT_EQ(LevelOf(out_, 2), (Counts{1, 1, 1})) << g;
          // open.bms and shared.bms, once each
          EXPECT_EQ(LevelOf(out_, 9), (Counts{2, 0, 0})) << g;
          EXPECT_TRUE(tree_.Exists(g + "/A/cleared.$$$")) << g;
          EXPECT_TRUE(NothingLost(NameRules::kUtf8, before_, after_));
        }
      });
}

// Removes a chain of nested directories too deep for any path, from the bottom up.
void RemoveChain(int top_fd, const char* name, int depth) {
  std::vector<int> fds = {top_fd};
  for (int i = 0; i < depth; ++i) {
    int fd = openat(fds.back(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) break;
    fds.push_back(fd);
  }
  while (fds.size() > 1) {
    int fd = fds.back();
    fds.pop_back();
    for (const char* file : {"deep.bms", "deep.$$$", "clear.dat"}) unlinkat(fd, file, 0);
    close(fd);
    unlinkat(fds.back(), name, AT_REMOVEDIR);
  }
}

TEST_F(HostileTreeTest, TenThousandNestedDirectoriesAreWalkedToTheBottom) {
  constexpr int kDepth = 10000;
  PrepareProcess();  // one open listing per level, as lumwick-cli allows itself
  struct rlimit files;
  getrlimit(RLIMIT_NOFILE, &files);
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/top.bms", Chart("#PLAYLEVEL 3"));
  int top = open(tree_.Path("g").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(top, 0);
  int fd = dup(top);
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << i;
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  int chart = openat(fd, "deep.bms", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  std::string bytes = Chart("#PLAYLEVEL 3");
  ASSERT_EQ(write(chart, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(chart);
  close(fd);

  std::ostringstream out, err;
  int code = lumwick::RunCli(platform_, {"--hard", "1", tree_.Path("g")}, out, err);
  bool deep_disabled = false;
  {
    // Down the chain by descriptors: the path is far longer than any path may be.
    int at = dup(top);
    for (int i = 0; i < kDepth && at >= 0; ++i) {
      int next = openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(at);
      at = next;
    }
    struct stat st;
    deep_disabled = at >= 0 && fstatat(at, "deep.$$$", &st, 0) == 0;
    if (at >= 0) close(at);
  }
  if (files.rlim_cur >= static_cast<rlim_t>(kDepth + 64)) {
    EXPECT_EQ(code, kExitOk) << err.str();
    EXPECT_EQ(LevelOf(out.str(), 3), (Counts{2, 0, 2}));
    EXPECT_TRUE(deep_disabled);
  } else {
    // Too few descriptors for one listing per level: the run ends at the first level it
    // cannot list, naming it, rather than leave the levels below out.
    EXPECT_EQ(code, kExitRunFailed);
    EXPECT_EQ(err.str().rfind("オープンしたファイルが多すぎます.\n" + tree_.Path("g/d/d"), 0), 0u)
        << err.str();
    EXPECT_FALSE(deep_disabled);
  }
  EXPECT_TRUE(tree_.Exists("g/top.$$$"));
  RemoveChain(top, "d", kDepth);
  close(top);
}

TEST_F(HostileTreeTest, AMillionLineClearRecordIsReadAndSearched) {
  std::string record;
  record.reserve(32 << 20);
  for (int i = 0; i < 1000000; ++i) {
    record += "Pack " + std::to_string(i % 1000) + "\\Song_" + std::to_string(i) + ".bms\r\n";
    if (i == 777777) record += "SONGS\\TUNE.BMS\r\n";
  }
  tree_.Write("g/clear.dat", record);
  tree_.Write("g/Songs/Tune.bms", Chart("#PLAYLEVEL 5"));
  tree_.Write("g/Songs/Other.bms", Chart("#PLAYLEVEL 5"));
  tree_.Write("g/Pack 999/Song_999999.BMS", Chart("#PLAYLEVEL 5"));  // the last line
  tree_.Write("g/Pack 0/song_0.bms", Chart("#PLAYLEVEL 5"));         // the first
  EXPECT_EQ(Run({"--easy", "5", tree_.Path("g")}), kExitOk) << err_;
  EXPECT_EQ(LevelOf(out_, 5), (Counts{4, 3, 3}));
  EXPECT_TRUE(tree_.Exists("g/Songs/tune.$$$"));
  EXPECT_TRUE(tree_.Exists("g/Songs/Other.bms"));
  EXPECT_TRUE(tree_.Exists("g/Pack 999/song_999999.$$$"));
  EXPECT_TRUE(tree_.Exists("g/Pack 0/song_0.$$$"));
}

// The process's resident memory now, in KiB.
long ResidentKib() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A chart that never ends, handed out block by block without touching the disk. It notes how
// far the reader's resident memory grew while it read.
class EndlessChart : public InputFile {
 public:
  EndlessChart(std::string head, char fill, std::size_t size)
      : head_(std::move(head)), fill_(fill), left_(size), start_kib_(ResidentKib()) {}
  ReadResult Read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, left_);
    std::memset(buffer, fill_, n);
    if (sent_ < head_.size()) {
      std::memcpy(buffer, head_.data() + sent_, std::min(n, head_.size() - sent_));
    }
    if (sent_ / kSample != (sent_ + n) / kSample) {
      growth_kib_ = std::max(growth_kib_, ResidentKib() - start_kib_);
    }
    sent_ += n;
    left_ -= n;
    return {n, 0};
  }
  long growth_kib() const { return growth_kib_; }
  std::size_t sent() const { return sent_; }

 private:
  static constexpr std::size_t kSample = 16 << 20;
  std::string head_;
  char fill_;
  std::size_t left_;
  std::size_t sent_ = 0;
  long start_kib_;
  long growth_kib_ = 0;
};

TEST_F(HostileTreeTest, AGigabyteChartIsReadInBoundedMemory) {
  // One gigabyte in one line without a level line: read to the end, nothing kept.
  EndlessChart no_level("#TITLE endless ", 'x', std::size_t{1} << 30);
  EXPECT_EQ(ReadChartLevel(platform_, no_level), -1);
  EXPECT_EQ(no_level.sent(), std::size_t{1} << 30);
  EXPECT_LT(no_level.growth_kib(), 4 * 1024);
  // A level line whose value runs on for 64 MiB of digits: judged as it streams past.
  EndlessChart long_value("#PLAYLEVEL 0", '7', std::size_t{64} << 20);
  EXPECT_EQ(ReadChartLevel(platform_, long_value), 0);  // far beyond int32: the fallback
  EXPECT_EQ(long_value.sent(), std::size_t{64} << 20);
  EXPECT_LT(long_value.growth_kib(), 4 * 1024);
}

TEST_F(HostileTreeTest, NamesThatAreNoUtf8AreHandledAsCodePageBytes) {
  // ソ in Shift-JIS ends in the byte of "\": one name, never two components.
  const std::string so_raw = "\x83\x5c";
  const std::string so_utf8 = "ソ";
  tree_.Write("g/" + so_raw + ".BMS", Chart("#PLAYLEVEL 6") + "raw");
  tree_.Write("g/" + so_utf8 + ".BMS", Chart("#PLAYLEVEL 6") + "utf8");
  tree_.Write("g/\xff\xfe.$$$", Chart("#PLAYLEVEL 7"));
  tree_.Write("g/bad\x80Name.bms", Chart("#PLAYLEVEL 8"));
  // In code page 932 both ソ names read the same, and the Shift-JIS clear.dat names them.
  // Being one name there, only one of them can take "ソ.$$$": whichever the listing gives
  // first; the other's rename is refused.
  tree_.Write("g/clear.dat", so_raw + ".bms\r\nBAD\x80NAME.BMS\r\n");
  posix::PosixPlatform cp932(932, "ja_JP");
  EXPECT_EQ(Run(cp932, {"--easy", "8", tree_.Path("g")}), kExitOk) << err_;
  EXPECT_EQ(LevelOf(out_, 6), (Counts{2, 2, 1}));
  EXPECT_EQ(LevelOf(out_, 7), (Counts{1, 0, 0}));
  EXPECT_EQ(LevelOf(out_, 8), (Counts{1, 1, 1}));
  const bool raw_disabled = tree_.Exists("g/" + so_raw + ".$$$");
  EXPECT_EQ(tree_.Read("g/" + so_raw + (raw_disabled ? ".$$$" : ".BMS")),
            Chart("#PLAYLEVEL 6") + "raw");
  EXPECT_EQ(tree_.Read("g/" + so_utf8 + (raw_disabled ? ".BMS" : ".$$$")),
            Chart("#PLAYLEVEL 6") + "utf8");
  EXPECT_NE(err_.find("cannot rename"), std::string::npos);
  EXPECT_TRUE(tree_.Exists("g/\xff\xfe.bms"));
  // 0x80 is no character of code page 932: only the extension changes.
  EXPECT_TRUE(tree_.Exists("g/bad\x80Name.$$$"));
  EXPECT_TRUE(NothingLost(NameRules::kCodePage932, before_, after_));

  // In UTF-8 the raw names are bytes as they stand; only the UTF-8 line matches.
  tree_.Write("g/clear.dat", so_utf8 + ".bms\r\n");
  EXPECT_EQ(Run({"--easy", "8", "--hard", "17", tree_.Path("g")}), kExitOk) << err_;
  EXPECT_EQ(LevelOf(out_, 6), (Counts{2, 1, 1}));
  EXPECT_TRUE(tree_.Exists("g/" + so_raw + (raw_disabled ? ".bms" : ".BMS")));
  EXPECT_TRUE(tree_.Exists("g/" + so_utf8 + ".$$$"));
  EXPECT_TRUE(NothingLost(NameRules::kUtf8, before_, after_));
}

TEST_F(HostileTreeTest, BackslashesAndColonsInNamesNeverReachAnotherFile) {
  tree_.Write("victim.bms", Chart("#PLAYLEVEL 5") + "outside");
  tree_.Write("g/..\\victim.bms", Chart("#PLAYLEVEL 5") + "inside");
  tree_.Write("g/sub\\x.$$$", Chart("#PLAYLEVEL 0") + "backslash");
  tree_.Write("g/sub/x.$$$", Chart("#PLAYLEVEL 0") + "real");
  tree_.Write("g/c:d.$$$", Chart("#PLAYLEVEL 0"));
  tree_.Write("g/A:B\\C.BMS", Chart("#PLAYLEVEL 5"));
  tree_.Write("g/clear.dat", "..\\VICTIM.BMS\r\n");
  EXPECT_EQ(Run({"--easy", "5", "--hard", "5", tree_.Path("g")}), kExitOk) << err_;
  // The chart called "..\victim.bms" is in the clear list by that name.
  EXPECT_EQ(LevelOf(out_, 5), (Counts{2, 1, 2}));
  EXPECT_EQ(tree_.Read("victim.bms"), Chart("#PLAYLEVEL 5") + "outside");
  EXPECT_EQ(tree_.Read("g/..\\victim.$$$"), Chart("#PLAYLEVEL 5") + "inside");
  EXPECT_EQ(tree_.Read("g/sub\\x.bms"), Chart("#PLAYLEVEL 0") + "backslash");
  EXPECT_EQ(tree_.Read("g/sub/x.bms"), Chart("#PLAYLEVEL 0") + "real");
  EXPECT_TRUE(tree_.Exists("g/c:d.bms"));
  EXPECT_TRUE(tree_.Exists("g/a:b\\c.$$$"));
  EXPECT_TRUE(NothingLost(NameRules::kUtf8, before_, after_));
}

}  // namespace
}  // namespace lumwick::faults
