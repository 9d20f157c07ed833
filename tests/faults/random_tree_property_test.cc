// Seeded random game trees, run with and without random faults: whatever the outcome, no
// file is lost, replaced, duplicated or moved, and every name differs from its original at
// most by the rules' renames. A fault-free run always completes, and a second one renames
// nothing more.
//
// LUMWICK_PROPERTY_TREES=N runs N trees per code page instead of the default.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli/cli.h"
#include "faults/inventory.h"
#include "platform/posix/posix_platform.h"
#include "run/disable_run.h"
#include "support/fault_platform.h"
#include "support/read_ahead_platform.h"
#include "support/recording_front_end.h"
#include "support/temp_tree.h"

namespace lumwick::faults {
namespace {

using lumwick::testing::Chart;
using lumwick::testing::FaultPlatform;
using lumwick::testing::Faults;
using lumwick::testing::ListingOrder;
using lumwick::testing::ReadAheadPlatform;
using lumwick::testing::TempTree;

int TreeCount(int fallback) {
  const char* value = std::getenv("LUMWICK_PROPERTY_TREES");
  return value != nullptr ? std::max(1, std::atoi(value)) : fallback;
}

// The order a tree's listings come in: each seed takes the next of the test orders, so that
// every order meets trees of every kind.
ListingOrder OrderFor(int seed) {
  const std::vector<ListingOrder> orders = lumwick::testing::TestOrders();
  return orders[static_cast<std::size_t>(seed) % orders.size()];
}

// Faults with the listings in the seed's order.
Faults Ordered(Faults faults, int seed) {
  faults.order = OrderFor(seed);
  return faults;
}

// Fails each operation with a small chance, from its own seed.
class RandomFaults {
 public:
  RandomFaults(uint32_t seed, double chance) : random_(seed), chance_(chance) {}
  Faults Hooks() {
    Faults faults;
    faults.refuse_listing = [this](const std::string&) { return Roll(chance_ / 2); };
    faults.break_listing = [this](const std::string&, int) { return Roll(chance_ / 8); };
    faults.open_error = [this](const DirEntry&) { return Roll(chance_ / 4) ? Code() : 0; };
    faults.read_error = [this](const DirEntry&, int) { return Roll(chance_ / 4) ? Code() : 0; };
    faults.refuse_rename = [this](const DirEntry&, const std::string&) {
      return std::string(Roll(chance_) ? "Read-only file system" : "");
    };
    return faults;
  }

 private:
  bool Roll(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  int Code() {
    const int codes[] = {2, 5, 32, 1117};
    return codes[random_() % 4];
  }
  std::mt19937 random_;
  double chance_;
};

class TreeMaker {
 public:
  TreeMaker(const TempTree& tree, uint32_t seed, bool shift_jis, const Platform& platform)
      : tree_(tree), random_(seed), shift_jis_(shift_jis), platform_(platform) {}

  // Builds g/ with clear.dat; returns the easy and hard texts.
  std::pair<std::string, std::string> Make() {
    tree_.MakeDir("g");
    MakeDirectory("g", "", 0);
    std::string record;
    for (const std::string& line : clear_lines_) record += line + "\r\n";
    if (Pick(4) == 0) record += "nowhere\\missing.bms\r\n";
    tree_.Write("g/clear.dat", record);
    return {std::to_string(static_cast<int>(Pick(19)) - 1),
            std::to_string(static_cast<int>(Pick(19)) - 1)};
  }

 private:
  uint32_t Pick(uint32_t n) { return random_() % n; }

  std::string Stem() {
    static const std::vector<std::string> kAscii = {"Song", "TUNE", "a.b", "x", "hyper_7", "Ex"};
    static const std::vector<std::string> kUtf8 = {"曲", "ソナタ", "表題", "Ärger", "Ωmega"};
    // Shift-JIS bytes that are no UTF-8: ソ and 表 end in the backslash's byte, ア in "A".
    static const std::vector<std::string> kRaw = {"\x83\x5c", "\x95\x5c", "\x83\x41", "\x8b\xc8"};
    static const std::vector<std::string> kOdd = {"\\", ":", " ", "..\\up", "c:\\x"};
    std::string stem;
    for (uint32_t parts = 1 + Pick(3); parts > 0; --parts) {
      uint32_t kind = Pick(10);
      if (kind < 5) {
        stem += kAscii[Pick(kAscii.size())];
      } else if (kind < 7) {
        stem += kUtf8[Pick(kUtf8.size())];
      } else if (kind < 9) {
        stem += kRaw[Pick(kRaw.size())];
      } else {
        stem += kOdd[Pick(kOdd.size())];
      }
    }
    return stem;
  }

  std::string Content() {
    uint32_t kind = Pick(10);
    if (kind == 0) return "";
    if (kind == 1) return Chart("no level here");
    if (kind == 2) return "#PLAYLEVEL " + std::to_string(Pick(30)) + "\n#LF only";
    return Chart("#PLAYLEVEL " + std::to_string(static_cast<int>(Pick(22)) - 2)) +
           std::to_string(random_());
  }

  // The name as clear.dat would hold it: "\" between components, letters in any case, in
  // the code page.
  std::string LineFor(const std::string& relative) {
    std::string line = relative;
    for (char& c : line) {
      if (c == '/') c = '\\';
      if (c >= 'a' && c <= 'z' && Pick(2) == 0) c = static_cast<char>(c - 'a' + 'A');
    }
    // Lines of raw names stay as their bytes stand.
    return shift_jis_ && platform_.ToUtf8(platform_.FromUtf8(line)) == line
               ? platform_.FromUtf8(line)
               : line;
  }

  void MakeDirectory(const std::string& path, const std::string& relative, int depth) {
    static const std::vector<std::string> kExtensions = {
        ".bms", ".BMS", ".Bms", ".$$$", ".$$$", ".bme", ".txt", "", ".", ".bms.txt"};
    for (uint32_t files = Pick(9); files > 0; --files) {
      std::string name = Stem() + kExtensions[Pick(kExtensions.size())];
      if (name.find('/') != std::string::npos || tree_.Exists(path + "/" + name)) continue;
      // A case twin now and then: the same name in other letters.
      tree_.Write(path + "/" + name, Content());
      std::string relative_name = relative.empty() ? name : relative + "/" + name;
      if (Pick(3) == 0) clear_lines_.push_back(LineFor(relative_name));
      if (Pick(8) == 0) {
        std::string twin = name;
        for (char& c : twin) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        if (Pick(2) == 0 && twin.size() > 4) twin.replace(twin.size() - 4, 4, ".$$$");
        if (!tree_.Exists(path + "/" + twin)) tree_.Write(path + "/" + twin, Content());
      }
    }
    uint32_t kind = Pick(12);
    if (kind == 0) tree_.Symlink("..", path + "/loop");
    if (kind == 1) tree_.Symlink("nowhere.bms", path + "/dead.bms");
    if (kind == 2) {
      tree_.Write(path + "/target.txt", Content());
      tree_.Symlink("target.txt", path + "/Linked.BMS");
    }
    if (depth >= 3) return;
    for (uint32_t dirs = Pick(depth == 0 ? 4 : 3); dirs > 0; --dirs) {
      std::string name = Pick(5) == 0 ? "Songs" + std::string(Pick(2) ? ".bms" : ".$$$") : Stem();
      if (name.find('/') != std::string::npos || tree_.Exists(path + "/" + name)) continue;
      tree_.MakeDir(path + "/" + name);
      MakeDirectory(path + "/" + name, relative.empty() ? name : relative + "/" + name, depth + 1);
    }
  }

  const TempTree& tree_;
  std::mt19937 random_;
  bool shift_jis_;
  const Platform& platform_;
  std::vector<std::string> clear_lines_;
};

struct Outcome {
  int exit_code;
  std::string out, err;
};

Outcome RunCliOn(Platform& platform, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = lumwick::RunCli(platform, args, out, err);
  return {code, out.str(), err.str()};
}

// Every level's Cleared and Disabled are at most its Sum.
bool CountsAgree(const std::string& report) {
  std::istringstream lines(report);
  std::string line;
  std::getline(lines, line);
  int levels = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int level = -1, sum = -1, cleared = -1, disabled = -1;
    fields >> level >> sum >> cleared >> disabled;
    if (level != levels++ || cleared > sum || disabled > sum || cleared < 0 || disabled < 0) {
      return false;
    }
  }
  return levels == 17;
}

void CheckTrees(int code_page, const char* collation, NameRules rules, int count) {
  posix::PosixPlatform system(code_page, collation);
  ReadAheadPlatform platform(system, ReadAheadStart::kAtOnce);
  int completed = 0, ended = 0;
  for (int seed = 1; seed <= count; ++seed) {
    SCOPED_TRACE("code page " + std::to_string(code_page) + ", seed " + std::to_string(seed) +
                 ", listed " + OrderFor(seed).Name());
    TempTree tree;
    auto [easy, hard] = TreeMaker(tree, seed, code_page == 932, platform).Make();
    const std::vector<std::string> args = {"--easy", easy, "--hard", hard, tree.Path("g")};
    FaultPlatform ordered(platform, Ordered({}, seed));
    const Inventory start = TakeInventory(tree.root());

    // A third of the trees run without faults, the rest with some.
    const bool faulty = seed % 3 != 0;
    RandomFaults random_faults(seed * 7919u, faulty ? 0.15 : 0.0);
    FaultPlatform injecting(platform, Ordered(random_faults.Hooks(), seed));
    Outcome first = RunCliOn(injecting, args);
    const Inventory after_first = TakeInventory(tree.root());
    ASSERT_TRUE(NothingLost(rules, start, after_first)) << first.err;
    ASSERT_TRUE(first.exit_code == kExitOk || first.exit_code == kExitRunFailed) << first.err;
    if (first.exit_code == kExitOk) {
      ++completed;
      ASSERT_TRUE(CountsAgree(first.out)) << first.out;
    } else {
      ++ended;
      ASSERT_EQ(first.out, "");  // no report after an error
    }

    // Without faults every run completes, and two fault-free runs in a row settle the tree:
    // a third renames nothing. (One is not always enough: a chart hidden beside a case twin
    // comes back, since a restore is refused only by its very name, and the twin it kept
    // from being disabled is disabled one run later.)
    std::vector<Inventory> states = {after_first};
    for (int run = 0; run < (faulty ? 3 : 2); ++run) {
      Outcome next = RunCliOn(ordered, args);
      ASSERT_EQ(next.exit_code, kExitOk) << next.err;
      ASSERT_TRUE(CountsAgree(next.out)) << next.out;
      states.push_back(TakeInventory(tree.root()));
      ASSERT_TRUE(NothingLost(rules, start, states.back()));
    }
    ASSERT_TRUE(SameEntries(states[states.size() - 2], states.back()));
  }
  // Both outcomes were met, so the faults did bite.
  EXPECT_GT(completed, count / 3);
  EXPECT_GT(ended, 0);
}

// A tree's entries below its root, by directory and name, without their inodes: what two
// trees built alike must agree on.
std::vector<Item> EntriesOf(const TempTree& tree) {
  std::vector<Item> items;
  for (auto& [inode, item] : TakeInventory(tree.root())) items.push_back(item);
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return std::tie(a.dir, a.name, a.content) < std::tie(b.dir, b.name, b.content);
  });
  return items;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Two trees built from one seed, one walked with read-ahead from the start and one without,
// under the same random faults: the same exit, report, messages (paths aside) and final
// tree.
void CheckReadAheadChangesNothing(int code_page, const char* collation, int count) {
  posix::PosixPlatform system(code_page, collation);
  ReadAheadPlatform with(system, ReadAheadStart::kAtOnce);
  ReadAheadPlatform without(system, ReadAheadStart::kNever);
  int ended = 0;
  for (int seed = 1; seed <= count; ++seed) {
    SCOPED_TRACE("code page " + std::to_string(code_page) + ", seed " + std::to_string(seed));
    TempTree plain, fetched;
    auto [easy, hard] = TreeMaker(plain, seed, code_page == 932, system).Make();
    TreeMaker(fetched, seed, code_page == 932, system).Make();
    ASSERT_TRUE(EntriesOf(plain) == EntriesOf(fetched));  // the same tree twice

    const bool faulty = seed % 3 != 0;
    RandomFaults plain_faults(seed * 7919u, faulty ? 0.15 : 0.0);
    RandomFaults fetched_faults(seed * 7919u, faulty ? 0.15 : 0.0);
    FaultPlatform plain_platform(without, plain_faults.Hooks());
    FaultPlatform fetched_platform(with, fetched_faults.Hooks());
    Outcome expected = RunCliOn(plain_platform, {"--easy", easy, "--hard", hard, plain.Path("g")});
    Outcome actual =
        RunCliOn(fetched_platform, {"--easy", easy, "--hard", hard, fetched.Path("g")});
    ASSERT_EQ(actual.exit_code, expected.exit_code) << actual.err;
    ASSERT_EQ(actual.out, expected.out);
    ASSERT_EQ(Replaced(actual.err, fetched.root(), "ROOT"),
              Replaced(expected.err, plain.root(), "ROOT"));
    ASSERT_TRUE(EntriesOf(fetched) == EntriesOf(plain));
    if (expected.exit_code != kExitOk) ++ended;
  }
  EXPECT_GT(ended, 0);  // runs that end at an error were compared too
}

TEST(RandomTreePropertyTest, ReadAheadChangesNothingInUtf8) {
  CheckReadAheadChangesNothing(65001, "en_US", TreeCount(60));
}

TEST(RandomTreePropertyTest, ReadAheadChangesNothingInShiftJis) {
  CheckReadAheadChangesNothing(932, "ja_JP", TreeCount(40));
}

// A dry run on a tree and a real run on a copy made from the same seed: the same exit, report
// and records, and the dry run's tree unchanged to the inode.
void CheckDryRuns(int code_page, const char* collation, int count) {
  posix::PosixPlatform system(code_page, collation);
  for (int seed = 1; seed <= count; ++seed) {
    SCOPED_TRACE("code page " + std::to_string(code_page) + ", seed " + std::to_string(seed) +
                 ", listed " + OrderFor(seed).Name());
    FaultPlatform platform(system, Ordered({}, seed));
    TempTree dry_tree, real_tree;
    auto [easy, hard] = TreeMaker(dry_tree, seed, code_page == 932, platform).Make();
    TreeMaker(real_tree, seed, code_page == 932, platform).Make();
    auto args = [&](const TempTree& tree) {
      return std::vector<std::string>{
          "--easy",      easy,          "--hard",          hard,          "--unmatched",
          "--list=json", "--list-file", tree.Path("list"), tree.Path("g")};
    };
    const Inventory before = TakeInventory(dry_tree.Path("g"));
    std::vector<std::string> dry_args = args(dry_tree);
    dry_args.insert(dry_args.begin(), "--dry-run");
    Outcome dry = RunCliOn(platform, dry_args);
    Outcome real = RunCliOn(platform, args(real_tree));
    ASSERT_EQ(dry.exit_code, real.exit_code) << dry.err << real.err;
    ASSERT_EQ(dry.out, real.out);
    ASSERT_TRUE(SameEntries(before, TakeInventory(dry_tree.Path("g"))));
    auto lines = [](const std::string& text) {
      std::vector<std::string> sorted;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) sorted.push_back(line);
      std::sort(sorted.begin(), sorted.end());
      return sorted;
    };
    ASSERT_EQ(lines(dry_tree.Read("list")), lines(real_tree.Read("list")));
  }
}

TEST(RandomTreePropertyTest, DryRunsDecideAsRealRunsAndChangeNothing) {
  CheckDryRuns(65001, "en_US", TreeCount(60));
  CheckDryRuns(932, "ja_JP", TreeCount(40));
}

TEST(RandomTreePropertyTest, Utf8TreesLoseNothing) {
  CheckTrees(65001, "en_US", NameRules::kUtf8, TreeCount(120));
}

TEST(RandomTreePropertyTest, ShiftJisTreesLoseNothing) {
  CheckTrees(932, "ja_JP", NameRules::kCodePage932, TreeCount(80));
}

// Counts the renames made, and the charts opened.
struct RenameCounter {
  Faults Hooks() {
    Faults faults;
    faults.renamed = [this](const DirEntry&) { ++renames; };
    faults.before_open = [this](const DirEntry&) { ++opens; };
    return faults;
  }
  int renames = 0;
  int opens = 0;
};

// What a run told of its charts, one line each in walk order, and how it ended.
class ChartRecorder : public lumwick::testing::RecordingFrontEnd {
 public:
  void ChartHandled(const ChartEvent& event) override {
    RecordingFrontEnd::ChartHandled(event);
    std::ostringstream line;
    line << event.relative_path << '|' << (event.level ? std::to_string(*event.level) : "-") << '|'
         << event.level_line << event.cleared << event.was_disabled << event.disabled_after << '|'
         << static_cast<int>(event.rule) << '|' << (event.refused ? event.refused->reason : "")
         << '|' << event.new_name << '|' << event.new_real_name;
    charts.push_back(line.str());
  }
  std::vector<std::string> charts;
};

struct Recorded {
  RunResult result;
  ChartRecorder front_end;
  int renames = 0;
  int opens = 0;
};

void RunRecorded(Platform& platform, const TempTree& tree, const std::string& easy,
                 const std::string& hard, bool step_by_step, Recorded* recorded,
                 bool level_cache = false, bool dry_run = false,
                 ListingOrder order = ListingOrder()) {
  RenameCounter counter;
  Faults hooks = counter.Hooks();
  hooks.order = order;
  FaultPlatform counting(platform, hooks);
  recorded->front_end.game_dir = tree.Path("g");
  recorded->front_end.easy = easy;
  recorded->front_end.hard = hard;
  RunOptions options;
  options.find_unmatched = true;
  options.step_by_step = step_by_step;
  options.level_cache = level_cache;
  options.dry_run = dry_run;
  // Later than any change the test makes: the cache may trust every identity it meets.
  options.started_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count() +
                       std::chrono::nanoseconds(std::chrono::minutes(10)).count();
  recorded->result = PerformDisableRun(counting, recorded->front_end, options);
  recorded->renames = counter.renames;
  recorded->opens = counter.opens;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The refusals of a run with the tree's root and the separators made alike, in any order.
std::vector<std::string> RefusalsOf(const Recorded& recorded, const TempTree& tree) {
  std::vector<std::string> refusals;
  for (const std::string& refusal : recorded.front_end.refusals) {
    refusals.push_back(Replaced(Replaced(refusal, tree.root(), "ROOT"), "\\", "/"));
  }
  return Sorted(refusals);
}

// Whether a name on disk is a chart's shown name (".bms" in any letter case).
bool Shown(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".bms";
}

// Two trees from one seed, one run step by step (every hidden chart restored, then hidden
// again where it is to stay hidden) and one renaming only the charts whose state changes,
// each listed in the seed's order. Wherever the steps refuse no rename, the two end alike:
// the same report, charts, unmatched lines and final tree, with no more renames. (Where a
// step is refused, the runs part: a hidden case twin that the steps show stays hidden.) In
// every tree, a dry run foresees each run, a tree settles in two runs, and every chart shown
// at the start comes back when nothing is to be hidden.
void CheckNetRenames(int code_page, const char* collation, int count) {
  posix::PosixPlatform platform(code_page, collation);
  const NameRules rules = code_page == 932 ? NameRules::kCodePage932 : NameRules::kUtf8;
  int fewer = 0, compared = 0, parted = 0;
  for (int seed = 1; seed <= count; ++seed) {
    const ListingOrder order = OrderFor(seed);
    SCOPED_TRACE("code page " + std::to_string(code_page) + ", seed " + std::to_string(seed) +
                 ", listed " + order.Name());
    TempTree step_tree, net_tree;
    auto [easy, hard] = TreeMaker(step_tree, seed, code_page == 932, platform).Make();
    TreeMaker(net_tree, seed, code_page == 932, platform).Make();
    const Inventory start = TakeInventory(net_tree.root());
    bool alike = true;  // the trees have not parted
    for (int run = 0; run < 3; ++run) {
      Recorded steps, net, foreseen_steps, foreseen_net;
      // Each dry run foresees its run: step by step, renaming each hidden chart twice in
      // thought, and net.
      RunRecorded(platform, step_tree, easy, hard, true, &foreseen_steps, false, true, order);
      RunRecorded(platform, step_tree, easy, hard, true, &steps, false, false, order);
      ASSERT_EQ(foreseen_steps.front_end.report, steps.front_end.report);
      ASSERT_EQ(foreseen_steps.front_end.charts, steps.front_end.charts);
      ASSERT_EQ(foreseen_steps.front_end.refusals, steps.front_end.refusals);
      RunRecorded(platform, net_tree, easy, hard, false, &foreseen_net, false, true, order);
      RunRecorded(platform, net_tree, easy, hard, false, &net, false, false, order);
      ASSERT_EQ(net.result.kind, RunResult::Kind::kDone) << net.result.message;
      ASSERT_EQ(foreseen_net.front_end.report, net.front_end.report);
      ASSERT_EQ(foreseen_net.front_end.charts, net.front_end.charts);
      ASSERT_EQ(foreseen_net.front_end.refusals, net.front_end.refusals);
      ASSERT_TRUE(NothingLost(rules, start, TakeInventory(net_tree.root())));
      // Two runs settle a tree (see CheckTrees); the third renames nothing.
      if (run == 2) {
        ASSERT_EQ(net.renames, 0);
      }
      if (alike && !steps.front_end.refusals.empty()) {
        alike = false;
        ++parted;
      }
      if (!alike) continue;
      ++compared;
      ASSERT_EQ(steps.result.kind, RunResult::Kind::kDone) << steps.result.message;
      ASSERT_EQ(net.front_end.report, steps.front_end.report);
      // Trees whose histories differ may list in different orders: the charts as a set.
      ASSERT_EQ(Sorted(net.front_end.charts), Sorted(steps.front_end.charts));
      ASSERT_EQ(RefusalsOf(net, net_tree), RefusalsOf(steps, step_tree));
      ASSERT_EQ(net.result.unmatched_lines, steps.result.unmatched_lines);
      ASSERT_TRUE(EntriesOf(net_tree) == EntriesOf(step_tree));
      ASSERT_LE(net.renames, steps.renames);
      if (net.renames < steps.renames) ++fewer;
    }
    // Nothing to hide: every chart shown at the start is shown again (a hidden chart beside
    // a case twin comes back too), whatever the order.
    Recorded back;
    RunRecorded(platform, net_tree, "-1", "17", false, &back, false, false, order);
    ASSERT_EQ(back.result.kind, RunResult::Kind::kDone) << back.result.message;
    const Inventory end = TakeInventory(net_tree.root());
    for (const auto& [inode, item] : start) {
      if (item.content == "<dir>" || !Shown(item.name)) continue;
      auto now = end.find(inode);
      ASSERT_NE(now, end.end()) << item.dir << "/" << item.name;
      EXPECT_TRUE(Shown(now->second.name))
          << item.dir << "/" << item.name << " is now " << now->second.name;
    }
  }
  EXPECT_GT(fewer, 0);         // the trees held charts that stay hidden
  EXPECT_GT(compared, count);  // most runs were compared with the steps
  EXPECT_GT(parted, 0);        // and some trees held what the steps cannot do
}

TEST(RandomTreePropertyTest, NetRenamesEndAsTheStepsDo) {
  CheckNetRenames(65001, "en_US", TreeCount(120));
  CheckNetRenames(932, "ja_JP", TreeCount(80));
}

// The same change in two trees built alike: about every fifth chart, in path order, is
// rewritten at its own size with its modification time put back (each digit moved on by
// one, which changes its level), touched, or made longer.
void ChangeAlike(const std::vector<const TempTree*>& trees, std::mt19937& random) {
  std::vector<std::string> charts;
  for (const auto& [name, content] : trees.front()->Snapshot()) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (content != "<dir>" && content.rfind("-> ", 0) != 0 &&
        (lower.ends_with(".bms") || lower.ends_with(".$$$"))) {
      charts.push_back(name);
    }
  }
  for (const std::string& name : charts) {
    if (random() % 5 != 0) continue;
    const uint32_t how = random() % 3;
    for (const TempTree* tree : trees) {
      const std::string path = tree->Path(name);
      std::string content = tree->Read(name);
      struct stat before;
      ASSERT_EQ(stat(path.c_str(), &before), 0);
      if (how == 0) {
        for (char& c : content) {
          if (c >= '0' && c <= '9') c = static_cast<char>('0' + (c - '0' + 1) % 10);
        }
      } else if (how == 2) {
        content += "\n#PLAYLEVEL 4";
      }
      tree->Write(name, content);
      if (how == 0) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      }
    }
  }
}

// Two trees from one seed, one run with the level cache and one without, changed alike
// between runs: the same reports, charts, refusals and final trees.
void CheckLevelCache(int code_page, const char* collation, int count) {
  posix::PosixPlatform platform(code_page, collation);
  TempTree cache_home;
  setenv("XDG_CACHE_HOME", cache_home.root().c_str(), 1);
  int cached_opens = 0, plain_opens = 0;
  for (int seed = 1; seed <= count; ++seed) {
    SCOPED_TRACE("code page " + std::to_string(code_page) + ", seed " + std::to_string(seed));
    TempTree cached_tree, plain_tree;
    auto [easy, hard] = TreeMaker(cached_tree, seed, code_page == 932, platform).Make();
    TreeMaker(plain_tree, seed, code_page == 932, platform).Make();
    std::mt19937 changes(static_cast<uint32_t>(seed) * 31u);
    for (int run = 0; run < 4; ++run) {
      Recorded cached, plain;
      RunRecorded(platform, cached_tree, easy, hard, false, &cached, true);
      RunRecorded(platform, plain_tree, easy, hard, false, &plain, false);
      ASSERT_EQ(cached.result.kind, plain.result.kind) << cached.result.message;
      ASSERT_EQ(cached.front_end.report, plain.front_end.report) << "run " << run;
      ASSERT_EQ(cached.front_end.charts, plain.front_end.charts) << "run " << run;
      ASSERT_TRUE(EntriesOf(cached_tree) == EntriesOf(plain_tree)) << "run " << run;
      cached_opens += cached.opens;
      plain_opens += plain.opens;
      ChangeAlike({&cached_tree, &plain_tree}, changes);
    }
  }
  unsetenv("XDG_CACHE_HOME");
  // The cache was used: of the four runs, the first reads every chart, and the later ones
  // read what was changed or renamed since (a chart renamed after it was read has another
  // identity: to be hidden or shown, each is read where it lies, before its rename).
  EXPECT_LT(cached_opens * 5, plain_opens * 3);
}

TEST(RandomTreePropertyTest, TheLevelCacheChangesNoResult) {
  CheckLevelCache(65001, "en_US", TreeCount(30));
  CheckLevelCache(932, "ja_JP", TreeCount(20));
}

}  // namespace
}  // namespace lumwick::faults
