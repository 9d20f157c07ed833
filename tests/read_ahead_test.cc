#include "read_ahead/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "run/errors.h"
#include "run/play_level.h"
#include "run/run_record.h"
#include "run/walk.h"
#include "run/walk_guard.h"
#include "support/fault_platform.h"
#include "support/read_ahead_platform.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::FaultPlatform;
using testing::Faults;
using testing::ReadAheadPlatform;
using testing::TempTree;

// What a pool asked of the fetcher: the paths listed and read, in the order asked, how many
// paths each call was given, and how many calls were under way at once at most.
struct FetchLog {
  std::mutex mutex;
  std::vector<std::string> paths;
  std::vector<std::size_t> call_sizes;
  std::vector<std::string> identities;  // the files whose identities were fetched
  std::size_t heads = 0;                // the files whose heads were fetched
  int under_way = 0;
  int most_under_way = 0;

  void Begin(std::span<const std::string> call) {
    std::lock_guard<std::mutex> lock(mutex);
    paths.insert(paths.end(), call.begin(), call.end());
    call_sizes.push_back(call.size());
    most_under_way = std::max(most_under_way, ++under_way);
  }
  void End() {
    std::lock_guard<std::mutex> lock(mutex);
    --under_way;
  }
  std::vector<std::string> Paths() {
    std::lock_guard<std::mutex> lock(mutex);
    return paths;
  }
};

class LoggingFetcher : public CacheFetcher {
 public:
  // `free_descriptors`: what the fetcher says is free, SIZE_MAX for what the system says.
  LoggingFetcher(std::unique_ptr<CacheFetcher> inner, FetchLog& log, std::size_t free_descriptors)
      : inner_(std::move(inner)), log_(log), free_descriptors_(free_descriptors) {}
  const std::string& top() const override { return inner_->top(); }
  std::string Join(const std::string& directory, std::string_view name) const override {
    return inner_->Join(directory, name);
  }
  void List(const std::string& directory, const EntryVisitor& visit) override {
    log_.Begin({&directory, 1});
    inner_->List(directory, visit);
    log_.End();
  }
  void FetchHeads(std::span<const std::string> files, std::size_t size) override {
    EXPECT_EQ(size, kChartBlockSize);  // no more than the walk's first read
    log_.Begin(files);
    {
      std::lock_guard<std::mutex> lock(log_.mutex);
      log_.heads += files.size();
    }
    inner_->FetchHeads(files, size);
    log_.End();
  }
  void FetchIdentities(std::span<const std::string> files) override {
    log_.Begin(files);
    {
      std::lock_guard<std::mutex> lock(log_.mutex);
      log_.identities.insert(log_.identities.end(), files.begin(), files.end());
    }
    inner_->FetchIdentities(files);
    log_.End();
  }
  std::size_t FreeDescriptors() const override {
    return free_descriptors_ == SIZE_MAX ? inner_->FreeDescriptors() : free_descriptors_;
  }
  std::size_t DescriptorsPerThread() const override { return inner_->DescriptorsPerThread(); }

 private:
  std::unique_ptr<CacheFetcher> inner_;
  FetchLog& log_;
  std::size_t free_descriptors_;
};

class LoggingPlatform : public ReadAheadPlatform {
 public:
  LoggingPlatform(Platform& inner, ReadAheadStart start) : ReadAheadPlatform(inner, start) {}
  std::unique_ptr<CacheFetcher> OpenCacheFetcher(const std::string& directory) override {
    std::unique_ptr<CacheFetcher> fetcher = inner_.OpenCacheFetcher(directory);
    return fetcher ? std::make_unique<LoggingFetcher>(std::move(fetcher), log, free_descriptors)
                   : nullptr;
  }
  FetchLog log;
  std::size_t free_descriptors = SIZE_MAX;
};

// Waits for a condition that the pool brings about by itself; false after ten seconds.
bool Eventually(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Gives the pool time to do what it must not.
void Linger() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// The directories a walk enters and the charts it may read, in the walk's own order, as
// the platform lists them: paths below `top`, "/" between components.
void WalkOrder(Directory& directory, const std::string& path, WalkGuard& guard,
               std::vector<std::string>* order) {
  DirEntry entry;
  while (directory.Next(&entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    std::string entry_path = path + "/" + entry.key;
    if (entry.kind == EntryKind::kDirectory) {
      order->push_back(entry_path);
      SubdirectoryResult sub = directory.EnterSubdirectory(entry, [&](const DirectoryFacts& f) {
        return guard.Check(entry, f) == WalkGuard::Verdict::kEnter;
      });
      if (!sub.directory) continue;
      guard.Enter(sub.directory->Facts());
      WalkOrder(*sub.directory, entry_path, guard, order);
      guard.Leave();
    } else if (entry.kind == EntryKind::kFile && ReadAhead::MayBeChart(entry.key)) {
      order->push_back(entry_path);
    }
  }
}

class ReadAheadTest : public ::testing::Test {
 protected:
  std::string game() const { return tree_.Path("g"); }

  TempTree tree_;
  Platform& system_ = testing::SystemPlatformIn(65001);
};

TEST(ReadAheadNames, ChartsAreTheNamesEndingInBmsOrDisabledInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"a.bms", true},  {"Song.BMS", true}, {"x.Bms", true},      {"off.$$$", true},
      {".bms", true},   {"a.b.bms", true},  {"a.bms.txt", false}, {"a.bmsx", false},
      {"a.bm", false},  {"bms", false},     {"a.bme", false},     {"", false},
      {"曲.bms", true}, {"a.$$", false},    {"a$$$", false},      {"a.ｂｍｓ", false},
  };
  for (const auto& [name, chart] : cases) EXPECT_EQ(ReadAhead::MayBeChart(name), chart) << name;
}

#ifndef _WIN32  // links made here, and the fetched paths in their POSIX form
TEST_F(ReadAheadTest, OneThreadFetchesInTheWalksOwnOrderAndOnlyWhatTheWalkReads) {
  tree_.Write("g/Pack/a.bms", Chart("#PLAYLEVEL 1"));
  tree_.Write("g/Pack/readme.txt", "not a chart");
  tree_.Write("g/Pack/Deep/B.BMS", Chart("#PLAYLEVEL 2"));
  tree_.Write("g/Pack/Deep/off.$$$", Chart("#PLAYLEVEL 3"));
  tree_.Write("g/top.bms", Chart("#PLAYLEVEL 4"));
  tree_.Write("g/clear.dat", "");
  tree_.MakeDir("g/Empty");
  tree_.Symlink("..", "g/Pack/loop");  // never followed
  tree_.Symlink("top.bms", "g/Linked.bms");
  std::vector<std::string> order;
  {
    std::unique_ptr<Directory> top = system_.OpenDirectory(game());
    ASSERT_TRUE(top);
    WalkGuard guard(top->Facts());
    WalkOrder(*top, game(), guard, &order);
  }
  // The link to a chart is listed by the walk but not fetched: a link is never followed.
  order.erase(std::remove(order.begin(), order.end(), game() + "/Linked.bms"), order.end());
  order.erase(std::remove_if(order.begin(), order.end(),
                             [&](const std::string& p) { return p.find("/loop") != p.npos; }),
              order.end());
  order.insert(order.begin(), game());

  LoggingPlatform platform(system_, ReadAheadStart::kAtOnce);
  ReadAhead read_ahead(platform, game(), {1, 1024, 4096});
  ASSERT_TRUE(read_ahead.running());
  ASSERT_TRUE(Eventually([&] { return read_ahead.fetched() == order.size(); }));
  Linger();
  EXPECT_EQ(platform.log.Paths(), order);
}
#endif

TEST_F(ReadAheadTest, FetchesEverythingWithNoMoreCallsUnderWayThanThreads) {
  std::set<std::string> expected = {game()};
  for (int d = 0; d < 6; ++d) {
    std::string dir = "g/d" + std::to_string(d);
    expected.insert(tree_.Path(dir));
    for (int c = 0; c < 25; ++c) {
      std::string chart = dir + "/c" + std::to_string(c) + ".bms";
      tree_.Write(chart, Chart("#PLAYLEVEL 1"));
      expected.insert(tree_.Path(chart));
    }
  }
  LoggingPlatform platform(system_, ReadAheadStart::kAtOnce);
  ReadAhead read_ahead(platform, game(), {3, 1024, 4096});
  ASSERT_TRUE(Eventually([&] { return read_ahead.fetched() == expected.size(); }));
  Linger();
  std::vector<std::string> paths = platform.log.Paths();
  EXPECT_EQ(paths.size(), expected.size());  // each once
#ifndef _WIN32  // the Windows fetcher's paths are long-path forms with "\\"
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), expected);
#endif
  EXPECT_LE(platform.log.most_under_way, 3);
}

TEST_F(ReadAheadTest, StaysWithinItsWindowAheadOfTheWalk) {
  for (int c = 0; c < 40; ++c) tree_.Write("g/c" + std::to_string(c) + ".bms", "#PLAYLEVEL 1");
  LoggingPlatform platform(system_, ReadAheadStart::kAtOnce);
  ReadAhead read_ahead(platform, game(), {4, 8, 4096});
  ASSERT_TRUE(Eventually([&] { return read_ahead.fetched() == 8; }));
  Linger();
  EXPECT_EQ(read_ahead.fetched(), 8u);  // the walk has taken no step yet
  for (int step = 0; step < 20; ++step) read_ahead.DirectoryEntered();
  ASSERT_TRUE(Eventually([&] { return read_ahead.fetched() == 28; }));
  Linger();
  EXPECT_EQ(read_ahead.fetched(), 28u);
}

TEST_F(ReadAheadTest, ChartHeadsGoToTheFetcherInBatchesCutByTheWindow) {
  for (int c = 0; c < 10; ++c) tree_.Write("g/c" + std::to_string(c) + ".bms", "#PLAYLEVEL 1");
  struct Case {
    std::size_t window, batch;
    std::vector<std::size_t> calls;  // the listing, then the charts
  };
  const Case cases[] = {
      {1024, 4, {1, 4, 4, 2}},
      {6, 4, {1, 4, 1}},  // the walk has taken no step: six fetched in all
      {1024, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    LoggingPlatform platform(system_, ReadAheadStart::kAtOnce);
    ReadAhead read_ahead(platform, game(), {1, c.window, 4096, c.batch});
    std::size_t total = 0;
    for (std::size_t size : c.calls) total += size;
    ASSERT_TRUE(Eventually([&] { return read_ahead.fetched() == total; }));
    Linger();
    std::lock_guard<std::mutex> lock(platform.log.mutex);
    EXPECT_EQ(platform.log.call_sizes, c.calls) << c.window << " " << c.batch;
  }
}

TEST_F(ReadAheadTest, AHugeDirectoryIsFetchedOnlyAsFarAsTheQueueHolds) {
  for (int c = 0; c < 50; ++c) tree_.Write("g/c" + std::to_string(c) + ".bms", "#PLAYLEVEL 1");
  LoggingPlatform platform(system_, ReadAheadStart::kAtOnce);
  ReadAhead read_ahead(platform, game(), {2, 1024, 10});
  ASSERT_TRUE(Eventually([&] { return read_ahead.fetched() == 11; }));  // the listing and ten
  Linger();
  EXPECT_EQ(read_ahead.fetched(), 11u);
}

TEST_F(ReadAheadTest, StartsWhenReadsKeepWaitingUnlessTheSystemSaysOtherwise) {
  tree_.Write("g/a.bms", "#PLAYLEVEL 1");
  struct Case {
    ReadAheadStart start;
    std::vector<bool> reads;  // whether each chart read waited
    bool running;
  };
  auto waits = [](int count) { return std::vector<bool>(count, true); };
  // A warm cache: a wait now and then, and a few in a row, never add up.
  std::vector<bool> warm;
  for (int i = 0; i < 400; ++i) warm.push_back(i % 40 < 6 || i % 7 == 0);
  // A cold cache after a warm part: nearly every read waits.
  std::vector<bool> cold = warm;
  for (int i = 0; i < 40; ++i) cold.push_back(i % 10 != 0);
  const Case cases[] = {
      {ReadAheadStart::kWhenWaiting, {}, false},
      {ReadAheadStart::kWhenWaiting, {false, false, false}, false},
      {ReadAheadStart::kWhenWaiting, waits(23), false},
      {ReadAheadStart::kWhenWaiting, waits(24), true},
      {ReadAheadStart::kWhenWaiting, warm, false},
      {ReadAheadStart::kWhenWaiting, cold, true},
      {ReadAheadStart::kNever, waits(100), false},
      {ReadAheadStart::kAtOnce, {}, true},
  };
  for (const Case& c : cases) {
    LoggingPlatform platform(system_, c.start);
    ReadAhead read_ahead(platform, game());
    for (bool waited : c.reads) read_ahead.ChartRead(waited);
    EXPECT_EQ(read_ahead.running(), c.running)
        << static_cast<int>(c.start) << " after " << c.reads.size() << " reads";
  }
}

// A walk that knows its charts by identity reads few of them: a cold cache shows in its
// listings, whose first blocks keep coming slowly (here: slower than any listing from
// memory), and what it fetches then is the charts' identities, never their heads.
// A walk that knows its charts by identity reads few of them: its listings and the identities
// it takes tell a cold cache instead, each by its own score.
TEST_F(ReadAheadTest, ForChartsKnownByIdentityStartsWhenListingsOrIdentitiesKeepWaiting) {
  std::set<std::string> charts;
  for (int d = 0; d < 3; ++d) {
    for (int c = 0; c < 4; ++c) {
      std::string chart = "g/d" + std::to_string(d) + "/c" + std::to_string(c) + ".bms";
      tree_.Write(chart, Chart("#PLAYLEVEL 1"));
      charts.insert(chart.substr(2));
    }
  }
  using Step = std::function<void(ReadAhead&, bool slow)>;
  const struct {
    const char* signal;
    Step step;
    int slow_steps_to_start;
  } signals[] = {
      {"listings",
       [](ReadAhead& read_ahead, bool slow) {
         read_ahead.DirectoryEntered();
         if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(1));
         read_ahead.EntryListed();
         read_ahead.ChartKnown();
       },
       8},
      {"identities",
       [](ReadAhead& read_ahead, bool slow) {
         read_ahead.IdentityAsked();
         if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(1));
         read_ahead.IdentityTaken();
         read_ahead.ChartKnown();
       },
       6},
  };
  for (const auto& s : signals) {
    SCOPED_TRACE(s.signal);
    {
      // Warm: a slow one now and then, and a few in a row, never add up.
      LoggingPlatform platform(system_, ReadAheadStart::kWhenWaiting);
      ReadAhead read_ahead(platform, game());
      read_ahead.KnowChartsByIdentity();
      for (int i = 0; i < 120; ++i) s.step(read_ahead, i % 40 < 5);
      EXPECT_FALSE(read_ahead.running());
    }
    {
      // Without charts known by identity they are no sign: reads tell.
      LoggingPlatform platform(system_, ReadAheadStart::kWhenWaiting);
      ReadAhead read_ahead(platform, game());
      for (int i = 0; i < 20; ++i) s.step(read_ahead, true);
      EXPECT_FALSE(read_ahead.running());
    }
    LoggingPlatform platform(system_, ReadAheadStart::kWhenWaiting);
    ReadAhead read_ahead(platform, game());
    read_ahead.KnowChartsByIdentity();
    for (int i = 1; i < s.slow_steps_to_start; ++i) s.step(read_ahead, true);
    EXPECT_FALSE(read_ahead.running());
    s.step(read_ahead, true);
    ASSERT_TRUE(read_ahead.running());
    ASSERT_TRUE(Eventually([&] { return read_ahead.fetched() == 1 + 3 + charts.size(); }));
    Linger();
    std::lock_guard<std::mutex> lock(platform.log.mutex);
    // Below the fetcher's own form of the top ("\\?\C:\..." on Windows), as "d/c.bms".
    std::set<std::string> fetched;
    for (std::string path : platform.log.identities) {
      std::replace(path.begin(), path.end(), '\\', '/');
      const std::size_t name = path.rfind('/');
      fetched.insert(path.substr(path.rfind('/', name - 1) + 1));
    }
    EXPECT_EQ(fetched, charts);
    EXPECT_EQ(platform.log.identities.size(), charts.size());
    EXPECT_EQ(platform.log.heads, 0u);
  }
}

// After a long stretch of quick identities only some are timed: a cold part of the tree that
// comes then still starts the pool within a few dozen identities.
TEST_F(ReadAheadTest, IdentitiesTellAColdCacheAfterALongWarmStretch) {
  tree_.Write("g/d/c.bms", Chart("#PLAYLEVEL 1"));
  LoggingPlatform platform(system_, ReadAheadStart::kWhenWaiting);
  ReadAhead read_ahead(platform, game());
  read_ahead.KnowChartsByIdentity();
  for (int i = 0; i < 20000; ++i) {
    read_ahead.IdentityAsked();
    read_ahead.IdentityTaken();
    read_ahead.ChartKnown();
  }
  EXPECT_FALSE(read_ahead.running());
  int slow = 0;
  while (!read_ahead.running() && slow < 100) {
    read_ahead.IdentityAsked();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    read_ahead.IdentityTaken();
    read_ahead.ChartKnown();
    ++slow;
  }
  EXPECT_TRUE(read_ahead.running());
  // One in sixteen timed, then six slow ones in a row.
  EXPECT_LE(slow, 16 + 6);
}

TEST(ReadAheadPool, ThreadsAreSizedByTheDescriptorsTheWalkCanSpare) {
  const struct {
    std::size_t free, per_thread;
    int most, threads;
  } cases[] = {
      {0, 2, 16, 0},          {21, 2, 16, 0},     {29, 2, 16, 0},       // limits of 24 and 32
      {128, 1, 16, 0},        {129, 1, 16, 1},    {150, 2, 16, 11},     // the walk keeps 128
      {200, 5, 16, 10},       {1015, 17, 16, 14}, {20000, 17, 16, 16},  // a quarter at most
      {SIZE_MAX, 17, 16, 16}, {1000, 0, 16, 16},  {1000, 2, 0, 0},     {1000, 300, 16, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAhead::PoolThreads(c.free, c.per_thread, c.most), c.threads)
        << c.free << " free, " << c.per_thread << " a thread, " << c.most << " at most";
  }
}

// With few descriptors free, the walk needs them all: nothing is fetched.
TEST_F(ReadAheadTest, FetchesNothingWhenFewDescriptorsAreFree) {
  for (int c = 0; c < 10; ++c) tree_.Write("g/c" + std::to_string(c) + ".bms", "#PLAYLEVEL 1");
  for (std::size_t free : {std::size_t{0}, std::size_t{21}, std::size_t{128}}) {
    LoggingPlatform platform(system_, ReadAheadStart::kAtOnce);
    platform.free_descriptors = free;
    ReadAhead read_ahead(platform, game());
    read_ahead.ChartRead(true);
    read_ahead.DirectoryEntered();
    Linger();
    EXPECT_FALSE(read_ahead.running()) << free;
    EXPECT_EQ(read_ahead.fetched(), 0u) << free;
    EXPECT_TRUE(platform.log.Paths().empty()) << free;
  }
  LoggingPlatform platform(system_, ReadAheadStart::kAtOnce);
  platform.free_descriptors = 1000;
  ReadAhead read_ahead(platform, game());
  EXPECT_TRUE(read_ahead.running());
  EXPECT_TRUE(Eventually([&] { return read_ahead.fetched() == 11; }));
}

TEST_F(ReadAheadTest, AMissingTopFetchesNothingBelowIt) {
  LoggingPlatform platform(system_, ReadAheadStart::kAtOnce);
  ReadAhead read_ahead(platform, tree_.Path("missing"));
  read_ahead.ChartRead(true);
  read_ahead.DirectoryEntered();
  Linger();
  for (const std::string& path : platform.log.Paths()) EXPECT_EQ(path, tree_.Path("missing"));
  EXPECT_LE(read_ahead.fetched(), 1u);
}

// Walks the game directory of `tree` through `platform`; the error text, if any, with the
// tree's root cut out.
struct WalkOutcome {
  std::map<std::string, std::string> files;
  LevelCounters seen{}, cleared{}, disabled{};
  std::string error;
};

WalkOutcome WalkTree(Platform& platform, const TempTree& tree, const std::string& record) {
  WalkOutcome outcome;
  RunRecord tally;
  tally.clear_list = ClearList(platform, record, tree.Path("g"));
  tally.easy_level = 5;
  tally.hard_level = 8;
  try {
    WalkGameTree(platform, tree.Path("g"), tally, nullptr);
  } catch (const RunError& error) {
    outcome.error = error.what();
    std::size_t at = outcome.error.find(tree.root());
    if (at != std::string::npos) outcome.error.erase(at, tree.root().size());
  }
  outcome.seen = tally.seen;
  outcome.cleared = tally.cleared;
  outcome.disabled = tally.disabled;
  for (const auto& [path, content] : tree.Snapshot()) outcome.files[path] = content;
  return outcome;
}

void MakeSongs(const TempTree& tree) {
  for (const char* pack : {"g/A", "g/B", "g/C/Deep", "g/D"}) {
    for (int c = 0; c < 6; ++c) {
      tree.Write(std::string(pack) + "/song" + std::to_string(c) + (c % 2 ? ".BMS" : ".$$$"),
                 Chart("#PLAYLEVEL " + std::to_string(c * 3)));
    }
  }
  tree.Write("g/C/bad.bms", Chart("#PLAYLEVEL 9"));
}

bool operator==(const WalkOutcome& a, const WalkOutcome& b) {
  return a.files == b.files && a.seen == b.seen && a.cleared == b.cleared &&
         a.disabled == b.disabled && a.error == b.error;
}

TEST(ReadAheadWalkTest, AnErrorAheadOfTheWalkEndsTheRunWhereTheSequentialRunEnds) {
  Platform& system = testing::SystemPlatformIn(65001);
  const std::string record = "a\\song1.bms\r\nc\\deep\\song3.bms\r\n";
  Faults faults;
  faults.open_error = [](const DirEntry& entry) { return entry.name == "bad.bms" ? 32 : 0; };
  WalkOutcome outcomes[2];
  const ReadAheadStart starts[2] = {ReadAheadStart::kNever, ReadAheadStart::kAtOnce};
  for (int i = 0; i < 2; ++i) {
    TempTree tree;
    MakeSongs(tree);
    ReadAheadPlatform fetching(system, starts[i]);
    FaultPlatform failing(fetching, faults);
    outcomes[i] = WalkTree(failing, tree, record);
  }
  EXPECT_NE(outcomes[0].error, "");
  EXPECT_TRUE(outcomes[0] == outcomes[1]) << outcomes[0].error << " / " << outcomes[1].error;
}

// What happens to song1, song3 and song5 of every pack at the walk's first chart, when
// read-ahead has fetched them already.
enum class Change { kRenamed, kRemoved, kRewritten };

TEST(ReadAheadWalkTest, ChartsChangedAfterTheyWereFetchedAreTakenAsTheWalkFindsThem) {
  Platform& system = testing::SystemPlatformIn(65001);
  for (Change change : {Change::kRenamed, Change::kRemoved, Change::kRewritten}) {
    SCOPED_TRACE(static_cast<int>(change));
    WalkOutcome outcomes[2];
    const ReadAheadStart starts[2] = {ReadAheadStart::kNever, ReadAheadStart::kAtOnce};
    for (int i = 0; i < 2; ++i) {
      TempTree tree;
      MakeSongs(tree);
      std::remove(tree.Path("g/C/bad.bms").c_str());
      Faults faults;
      bool changed = false;
      faults.before_open = [&](const DirEntry& entry) {
        // The first of the charts that stay (song0, song2, song4) sets it off.
        if (changed || entry.name.rfind("song", 0) != 0 || (entry.name[4] - '0') % 2 != 0) return;
        changed = true;
        for (const char* pack : {"g/A", "g/B", "g/C/Deep", "g/D"}) {
          for (const char* song : {"/song1.BMS", "/song3.BMS", "/song5.BMS"}) {
            std::string path = tree.Path(pack) + song;
            if (change == Change::kRenamed) std::rename(path.c_str(), (path + ".txt").c_str());
            if (change == Change::kRemoved) std::remove(path.c_str());
            if (change == Change::kRewritten) tree.Write(pack + std::string(song), "#PLAYLEVEL 2");
          }
        }
      };
      ReadAheadPlatform fetching(system, starts[i]);
      FaultPlatform changing(fetching, faults);
      outcomes[i] = WalkTree(changing, tree, "");
      EXPECT_TRUE(changed);
    }
    EXPECT_TRUE(outcomes[0] == outcomes[1]) << outcomes[0].error << " / " << outcomes[1].error;
    if (change == Change::kRewritten) {
      // Each read once, as it stood at the walk's turn: at level 2 in the three packs the
      // walk had not yet begun, at its old level (3, 9, 15) if the walk had read it already.
      const LevelCounters& seen = outcomes[1].seen;
      EXPECT_EQ(outcomes[1].error, "");
      EXPECT_EQ(seen[2] + seen[3] + seen[9] + seen[15], 12);
      EXPECT_GE(seen[2], 9);
    }
  }
}

TEST(ReadAheadWalkTest, ATreeOfOneChart) {
  Platform& system = testing::SystemPlatformIn(65001);
  TempTree tree;
  tree.Write("g/Only.bms", Chart("#PLAYLEVEL 5"));
  LoggingPlatform platform(system, ReadAheadStart::kAtOnce);
  WalkOutcome outcome = WalkTree(platform, tree, "only.bms\r\n");
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.seen[5], 1);
  EXPECT_EQ(outcome.cleared[5], 1);
  EXPECT_EQ(outcome.disabled[5], 1);
  EXPECT_EQ(outcome.files.count("g/only.$$$"), 1u);
}

}  // namespace
}  // namespace lumwick
