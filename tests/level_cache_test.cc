// The level cache: what it keeps, what it trusts, and every file it must take as empty; and
// runs that use it: charts not written since are not opened, and the result is the same as
// without it, whatever happened to the charts or to the cache in between.

#include "run/level_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "listing/chart_list.h"
#include "run/disable_run.h"
#include "run/file_checksum.h"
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

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kStart = 1'800'000'000 * kSecond;  // the run's start in these tests
constexpr std::string_view kPlace = "\\pack\\tune";  // a chart's place below the game directory

HeaderTexts TitleOnly(std::string title) {
  HeaderTexts texts;
  texts.fields[HeaderTexts::kTitle] = std::move(title);
  return texts;
}

FileIdentity Identity(uint64_t file, int64_t changed_ns) {
  return {7, file, 120, changed_ns - kSecond, changed_ns};
}

TEST(LevelCacheTest, KeepsWhatItLearnedAndTrustsOnlyIdentitiesOlderThanTheRunsClockTick) {
  LevelCache first("/games/bm98", kStart);
  first.Learn(kPlace, Identity(1, kStart - 60 * kSecond), {5, true, {}});
  first.Learn(kPlace, Identity(2, kStart - 60 * kSecond), {16, false, {}});
  first.Learn(kPlace, Identity(3, kStart - kSecond),
              {9, true, {}});  // changed in the run's clock tick
  first.Learn(kPlace, Identity(4, kStart + kSecond), {9, true, {}});  // changed after the run began
  ASSERT_TRUE(first.WorthWriting());

  LevelCache second("/games/bm98", kStart + 3600 * kSecond);
  ASSERT_TRUE(second.Load(first.Serialize()));
  auto level = second.Find(kPlace, Identity(1, kStart - 60 * kSecond));
  ASSERT_TRUE(level.has_value());
  EXPECT_EQ(level->level, 5);
  EXPECT_TRUE(level->level_line);
  level = second.Find(kPlace, Identity(2, kStart - 60 * kSecond));
  ASSERT_TRUE(level.has_value());
  EXPECT_EQ(level->level, 16);
  EXPECT_FALSE(level->level_line);
  EXPECT_FALSE(second.Find(kPlace, Identity(3, kStart - kSecond)));
  EXPECT_FALSE(second.Find(kPlace, Identity(4, kStart + kSecond)));
  // Any part of the identity that differs is another file, or the same one written since.
  FileIdentity other = Identity(1, kStart - 60 * kSecond);
  for (auto change : std::vector<void (*)(FileIdentity&)>{
           [](FileIdentity& id) { ++id.device; }, [](FileIdentity& id) { id.file += 100; },
           [](FileIdentity& id) { ++id.size; }, [](FileIdentity& id) { ++id.modified_ns; },
           [](FileIdentity& id) { ++id.changed_ns; }}) {
    FileIdentity changed = other;
    change(changed);
    EXPECT_FALSE(second.Find(kPlace, changed));
  }
  // Everything loaded was found and nothing learned: no need to write it again.
  EXPECT_FALSE(second.WorthWriting());
  // Half of it unused is not worth a write; more than half is, and the unused records go.
  LevelCache third("/games/bm98", kStart);
  ASSERT_TRUE(third.Load(first.Serialize()));
  third.Find(kPlace, Identity(1, kStart - 60 * kSecond));
  EXPECT_FALSE(third.WorthWriting());
  LevelCache fourth("/games/bm98", kStart);
  ASSERT_TRUE(fourth.Load(first.Serialize()));
  EXPECT_TRUE(fourth.WorthWriting());
  fourth.Learn(kPlace, Identity(5, kStart - 60 * kSecond), {1, true, {}});
  LevelCache fifth("/games/bm98", kStart);
  ASSERT_TRUE(fifth.Load(fourth.Serialize()));
  EXPECT_TRUE(fifth.Find(kPlace, Identity(5, kStart - 60 * kSecond)));
  EXPECT_FALSE(fifth.Find(kPlace, Identity(1, kStart - 60 * kSecond)));
  EXPECT_FALSE(fifth.Find(kPlace, Identity(2, kStart - 60 * kSecond)));
}

// Two charts of equal identities (file numbers handed out afresh at each mount) at two
// places never take each other's levels; one chart keeps its record at its place whether it
// is shown or hidden, since its place leaves the extension out.
TEST(LevelCacheTest, ARecordBelongsToItsPlaceAsWellAsItsFile) {
  const FileIdentity same = Identity(1, kStart - 60 * kSecond);
  LevelCache first("/games/bm98", kStart);
  first.Learn("\\a\\tune", same, {3, true, {}});
  first.Learn("\\b\\tune", same, {9, true, {}});
  LevelCache second("/games/bm98", kStart);
  ASSERT_TRUE(second.Load(first.Serialize()));
  ASSERT_TRUE(second.Find("\\a\\tune", same).has_value());
  EXPECT_EQ(second.Find("\\a\\tune", same)->level, 3);
  ASSERT_TRUE(second.Find("\\b\\tune", same).has_value());
  EXPECT_EQ(second.Find("\\b\\tune", same)->level, 9);
  EXPECT_FALSE(second.Find("\\c\\tune", same).has_value());
  EXPECT_FALSE(second.Find("\\a\\other", same).has_value());
  EXPECT_FALSE(second.Find("\\a\\tun", same).has_value());
}

// What a cache of `file`'s records knows of the chart of file number `number`, with its texts.
LevelCache::Level KnownWithTexts(const LevelCache& file, uint64_t number) {
  LevelCache reader("/games/bm98", kStart + 3600 * kSecond);
  EXPECT_TRUE(reader.Load(file.Serialize()));
  return reader.Find(kPlace, Identity(number, kStart - 60 * kSecond)).value_or(LevelCache::Level{});
}

// The header's texts come back as the chart held them: absent and empty ones apart, with the
// byte order mark and the lines ended in LF alone; or the level and the flags alone, for a walk
// that takes no texts.
TEST(LevelCacheTest, KeepsTheHeadersTextsWithTheLevel) {
  HeaderTexts texts;
  texts.fields = {std::string("\x95\x5C\x8E\xA6"), std::nullopt, std::string(""),
                  std::string(HeaderTexts::kMaxTextSize, 'g')};
  HeaderTexts marked;
  marked.fields[HeaderTexts::kTitle] = "t";
  marked.byte_order_mark = true;
  HeaderTexts lf_only;
  lf_only.lf_only_level_line = true;
  LevelCache first("/games/bm98", kStart);
  first.Learn(kPlace, Identity(1, kStart - 60 * kSecond), {5, true, texts});
  first.Learn(kPlace, Identity(2, kStart - 60 * kSecond), {5, true, marked});
  first.Learn(kPlace, Identity(3, kStart - 60 * kSecond), {-1, false, lf_only});
  // Written twice: what a run found in the file is written again as it was.
  for (int round = 0; round < 2; ++round) {
    LevelCache second("/games/bm98", kStart + 3600 * kSecond);
    ASSERT_TRUE(second.Load(first.Serialize()));
    const HeaderTexts* expected[] = {&texts, &marked, &lf_only};
    for (uint64_t file = 1; file <= 3; ++file) {
      auto level = second.Find(kPlace, Identity(file, kStart - 60 * kSecond));
      ASSERT_TRUE(level.has_value());
      EXPECT_EQ(level->texts, *expected[file - 1]) << "file " << file << ", round " << round;
    }
    ASSERT_TRUE(first.Load(second.Serialize()));
  }
  // Without its texts: the level and the header's flags alone, into texts a walk held for the
  // chart before, whose texts go.
  LevelCache levels_only("/games/bm98", kStart + 3600 * kSecond);
  ASSERT_TRUE(levels_only.Load(first.Serialize()));
  HeaderTexts held = texts;
  held.lf_only_level_line = true;
  for (uint64_t file = 1; file <= 3; ++file) {
    SCOPED_TRACE(file);
    const auto full = KnownWithTexts(first, file);
    bool level_line = !full.level_line;
    const std::optional<int32_t> level =
        levels_only.FindLevel(kPlace, Identity(file, kStart - 60 * kSecond), &level_line, &held);
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(*level, full.level);
    EXPECT_EQ(level_line, full.level_line);
    HeaderTexts flags_only;
    flags_only.byte_order_mark = full.texts.byte_order_mark;
    flags_only.lf_only_level_line = full.texts.lf_only_level_line;
    EXPECT_EQ(held, flags_only);
  }
  bool level_line = false;
  EXPECT_FALSE(
      levels_only.FindLevel(kPlace, Identity(4, kStart - 60 * kSecond), &level_line, &held));
  EXPECT_FALSE(levels_only.WorthWriting());  // every record found, as Find finds them
}

// Of files of any number of records, each record is found, with its own level, and nothing
// else is: places of every length, identities one apart, asked for in the order they were
// learned in (as a walk meets them again), with charts the file does not know among them,
// and in the other order. A file whose charts were mostly found out of its order is worth
// writing again, in the order they were met.
TEST(LevelCacheTest, EveryRecordOfAFileOfAnySizeIsFoundAndNoOther) {
  for (uint64_t records : {1, 2, 3, 4, 5, 9, 100, 5000}) {
    SCOPED_TRACE(records);
    // In folders of any length, charts of one folder one after another and not.
    auto place = [](uint64_t n) {
      return std::string(n / 7 % 19, 'f') + "\\pack\\" + std::string(n % 23, 'x');
    };
    auto identity = [](uint64_t n) { return Identity(n, kStart - 60 * kSecond - int64_t(n)); };
    LevelCache writer("/games/bm98", kStart);
    for (uint64_t n = 0; n < records; ++n) {
      writer.Learn(place(n), identity(n), {static_cast<int32_t>(n % 17), n % 2 == 0, {}});
    }
    const std::string file = writer.Serialize();
    for (const bool in_order : {true, false}) {
      SCOPED_TRACE(in_order ? "in order" : "the other order");
      LevelCache reader("/games/bm98", kStart);
      ASSERT_TRUE(reader.Load(file));
      for (uint64_t i = 0; i < records; ++i) {
        const uint64_t n = in_order ? i : records - 1 - i;
        EXPECT_FALSE(reader.Find(place(n + 1), identity(n)).has_value()) << n;
        EXPECT_FALSE(reader.Find(place(n), identity(n + records)).has_value()) << n;
        const auto level = reader.Find(place(n), identity(n));
        ASSERT_TRUE(level.has_value()) << n;
        EXPECT_EQ(level->level, static_cast<int32_t>(n % 17));
        EXPECT_EQ(level->level_line, n % 2 == 0);
      }
      EXPECT_EQ(reader.WorthWriting(), !in_order && records > 1);
    }
  }
}

// The records' levels in a file, in the file's order.
std::vector<int32_t> LevelsInFile(const std::string& file) {
  std::vector<int32_t> levels;
  uint64_t count = 0;
  for (int i = 0; i < 8; ++i) count |= uint64_t(static_cast<unsigned char>(file[24 + i])) << 8 * i;
  for (uint64_t record = 0; record < count; ++record) {
    uint32_t level = 0;
    for (int i = 0; i < 4; ++i) {
      level |= uint32_t(static_cast<unsigned char>(file[32 + 16 * record + 8 + i])) << 8 * i;
    }
    levels.push_back(static_cast<int32_t>(level));
  }
  return levels;
}

// A file keeps its records in the order the run that wrote it met their charts (a found one
// and a learned one alike, each where it was first met), so that the next walk finds them one
// after another.
TEST(LevelCacheTest, AFileKeepsItsRecordsInTheOrderTheRunMetThem) {
  // Chart n's level is n: the file's levels tell its order.
  auto identity = [](int32_t n) { return Identity(uint64_t(n), kStart - 60 * kSecond); };
  auto learn = [&](LevelCache& cache, int32_t n) {
    cache.Learn(kPlace, identity(n), {n, true, TitleOnly("t" + std::to_string(n))});
  };
  LevelCache first("/games/bm98", kStart);
  std::vector<int32_t> order;
  for (int32_t i = 0; i < 40; ++i) order.push_back(i * 17 % 40);
  for (int32_t n : order) learn(first, n);
  learn(first, order[3]);  // met twice, as through two links: kept where first met
  const std::string first_file = first.Serialize();
  EXPECT_EQ(LevelsInFile(first_file), order);

  // The next run meets every other chart of the file, in another order, twice each, and new
  // charts between them.
  LevelCache second("/games/bm98", kStart);
  ASSERT_TRUE(second.Load(first_file));
  std::vector<int32_t> met;
  for (int32_t n = 0; n < 40; n += 2) {
    ASSERT_TRUE(second.Find(kPlace, identity(n)).has_value()) << n;
    ASSERT_TRUE(second.Find(kPlace, identity(n)).has_value()) << n;
    met.push_back(n);
    if (n % 6 == 0) {
      learn(second, 100 + n);
      met.push_back(100 + n);
    }
  }
  const std::string second_file = second.Serialize();
  EXPECT_EQ(LevelsInFile(second_file), met);
  LevelCache third("/games/bm98", kStart);
  ASSERT_TRUE(third.Load(second_file));
  for (int32_t n : met) {
    const auto level = third.Find(kPlace, identity(n));
    ASSERT_TRUE(level.has_value()) << n;
    EXPECT_EQ(level->level, n);
    EXPECT_EQ(level->texts, TitleOnly("t" + std::to_string(n)));
  }
  EXPECT_FALSE(third.WorthWriting());
}

// A file whose records stand in another order (with their texts, and its checksum made
// right, as another run's walk order gives) gives every chart its own level and texts; the
// same records moved without the checksum made right is a damaged file, taken as empty.
TEST(LevelCacheTest, AFileInAnotherOrderIsStillRightAndAMovedRecordIsDamage) {
  auto identity = [](int32_t n) { return Identity(uint64_t(n), kStart - 60 * kSecond); };
  LevelCache writer("/games/bm98", kStart);
  // Texts of one byte each field but the title ("t0" to "t9"): each record's texts take
  // the same bytes, so that moving them with their records is plain.
  for (int32_t n = 0; n < 10; ++n) {
    writer.Learn(kPlace, identity(n), {n, n % 3 != 0, TitleOnly("t" + std::to_string(n))});
  }
  const std::string file = writer.Serialize();
  const std::size_t texts_at = 32 + 10 * 16 + 8;
  const std::size_t texts_size = (file.size() - 8 - texts_at) / 10;
  ASSERT_EQ(texts_at + 10 * texts_size + 8, file.size());
  std::string reversed = file;
  for (std::size_t i = 0; i < 10; ++i) {
    reversed.replace(32 + 16 * i, 16, file, 32 + 16 * (9 - i), 16);
    reversed.replace(texts_at + texts_size * i, texts_size, file, texts_at + texts_size * (9 - i),
                     texts_size);
  }
  std::string moved_only = reversed;
  const uint64_t sum = FileChecksum(std::string_view(reversed).substr(0, reversed.size() - 8));
  for (int i = 0; i < 8; ++i) reversed[reversed.size() - 8 + i] = static_cast<char>(sum >> 8 * i);
  LevelCache cache("/games/bm98", kStart);
  ASSERT_TRUE(cache.Load(reversed));
  for (int32_t n = 0; n < 10; ++n) {
    const auto level = cache.Find(kPlace, identity(n));
    ASSERT_TRUE(level.has_value()) << n;
    EXPECT_EQ(level->level, n);
    EXPECT_EQ(level->level_line, n % 3 != 0);
    EXPECT_EQ(level->texts, TitleOnly("t" + std::to_string(n)));
  }
  EXPECT_TRUE(cache.WorthWriting());  // found out of the file's order: written in the walk's
  LevelCache damaged("/games/bm98", kStart);
  EXPECT_FALSE(damaged.Load(moved_only));
  EXPECT_FALSE(damaged.Find(kPlace, identity(0)).has_value());
}

// A file written again keeps the loaded records that charts matched and the learned ones, each
// once (a chart learned twice, as through two links, is one record), with
// their own levels and texts, whatever their number.
TEST(LevelCacheTest, AFileWrittenAgainKeepsEachMatchedAndLearnedRecordOnce) {
  auto identity = [](uint64_t n) { return Identity(n, kStart - 60 * kSecond - int64_t(n)); };
  auto learn = [](LevelCache& cache, uint64_t n) {
    const auto id = Identity(n, kStart - 60 * kSecond - int64_t(n));
    cache.Learn(kPlace, id, {static_cast<int32_t>(n % 17), true, TitleOnly(std::to_string(n))});
  };
  for (uint64_t records : {0, 1, 2, 3, 17, 1000, 5000}) {
    SCOPED_TRACE(records);
    LevelCache first("/games/bm98", kStart);
    for (uint64_t n = 0; n < records; ++n) {
      learn(first, n);
      if (n % 3 == 0) learn(first, n);  // met twice
    }
    LevelCache second("/games/bm98", kStart);
    ASSERT_TRUE(second.Load(first.Serialize()) || records == 0);
    // Every second loaded record is matched; as many new ones are learned, some twice.
    for (uint64_t n = 0; n < records; n += 2) ASSERT_TRUE(second.Find(kPlace, identity(n)));
    for (uint64_t n = records; n < 2 * records; ++n) {
      learn(second, n);
      if (n % 5 == 0) learn(second, n);
    }
    LevelCache third("/games/bm98", kStart);
    ASSERT_TRUE(third.Load(second.Serialize()) || records == 0);
    for (uint64_t n = 0; n < 2 * records; ++n) {
      const auto level = third.Find(kPlace, identity(n));
      if (n < records && n % 2 == 1) {
        EXPECT_FALSE(level.has_value()) << n;
        continue;
      }
      ASSERT_TRUE(level.has_value()) << n;
      EXPECT_EQ(level->level, static_cast<int32_t>(n % 17));
      EXPECT_EQ(level->texts, TitleOnly(std::to_string(n))) << n;
    }
  }
}

// A cache file's name comes from the game directory's text by a hash that earlier versions
// made too: a change of it would lose every player's cache at the next run.
TEST(LevelCacheTest, TheFileNameOfAGameDirectoryIsTheOneEarlierVersionsGaveIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "c5c3f52e2cea1974.levels"},
      {"/", "a543bd11d5a1e344.levels"},
      {"/games/b", "e00b7b08ba7f520b.levels"},
      {"/games/bm98", "f76f88ad9bc95947.levels"},
      {"/games/bm98/ju", "b522254c29a47f48.levels"},
      {"C:\\BM98\\", "eca0981fc2c126d2.levels"},
      {"/home/player/Games/BM98 charts", "0c968827a987bf77.levels"},
  };
  for (const auto& [game_dir, file] : cases) EXPECT_EQ(LevelCache::FileName(game_dir), file);
}

TEST(LevelCacheTest, AFileThatIsNotWholeOrNotThisVersionsForThisDirectoryIsEmpty) {
  LevelCache writer("/games/bm98", kStart);
  for (uint64_t file = 1; file <= 3; ++file)
    writer.Learn(kPlace, Identity(file, kStart - kSecond * 9), {3, true, TitleOnly("t")});
  const std::string whole = writer.Serialize();
  auto loads = [](const std::string& bytes, const char* dir = "/games/bm98") {
    LevelCache cache(dir, kStart);
    const bool loaded = cache.Load(bytes);
    const bool any = cache.Find(kPlace, Identity(1, kStart - kSecond * 9)).has_value() ||
                     cache.Find(kPlace, Identity(2, kStart - kSecond * 9)).has_value() ||
                     cache.Find(kPlace, Identity(3, kStart - kSecond * 9)).has_value();
    EXPECT_EQ(loaded, any);
    return loaded;
  };
  ASSERT_TRUE(loads(whole));
  EXPECT_FALSE(loads(whole, "/games/other"));
  EXPECT_FALSE(loads(""));
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FALSE(loads(whole.substr(0, size))) << "cut to " << size;
  }
  EXPECT_FALSE(loads(whole + '\0'));
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = whole;
      flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
      EXPECT_FALSE(loads(flipped)) << "byte " << at << ", bit " << bit;
    }
  }
  std::string newer = whole;
  newer[8] = 7;  // the version field
  EXPECT_FALSE(loads(newer));
  // Nor a file of the versions that knew charts by their identity alone, kept no texts, were
  // checked otherwise, or kept the records by their keys (made by another hash).
  for (char version : {1, 2, 3, 4, 5}) {
    std::string older = whole;
    older[8] = version;
    EXPECT_FALSE(loads(older));
  }
}

// A file that is whole by its checksum but whose texts do not fit its records (as no version
// writes it) gives no chart's texts: those charts are read again, and none is misread.
TEST(LevelCacheTest, TextsThatDoNotFitTheirRecordsAreNone) {
  LevelCache writer("/games/bm98", kStart);
  for (uint64_t file = 1; file <= 3; ++file)
    writer.Learn(kPlace, Identity(file, kStart - kSecond * 9), {3, true, TitleOnly("t")});
  std::string bytes = writer.Serialize();
  // The header (32 bytes), three records of 16, the texts' size (8), then the first text's
  // length: made to take the next fields' bytes in, the checksum made right again.
  ASSERT_EQ(bytes[88], 1);
  bytes[88] = 5;
  const uint64_t sum = FileChecksum(std::string_view(bytes).substr(0, bytes.size() - 8));
  for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + i] = static_cast<char>(sum >> (8 * i));
  LevelCache cache("/games/bm98", kStart);
  ASSERT_TRUE(cache.Load(bytes));
  // The level alone, as a run that lists nothing asks for it.
  bool level_line = false;
  HeaderTexts texts;
  const std::optional<int32_t> level =
      cache.FindLevel(kPlace, Identity(1, kStart - kSecond * 9), &level_line, &texts);
  ASSERT_TRUE(level.has_value());
  EXPECT_EQ(*level, 3);
  EXPECT_FALSE(cache.Find(kPlace, Identity(2, kStart - kSecond * 9)).has_value());
  // Nor does a file written from it keep them.
  LevelCache again("/games/bm98", kStart);
  ASSERT_TRUE(again.Load(cache.Serialize()));
  EXPECT_FALSE(
      again.FindLevel(kPlace, Identity(1, kStart - kSecond * 9), &level_line, &texts).has_value());
}

// Runs on real trees with the cache in a folder of the test's own.
class LevelCacheRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_home_ = cache_tree_.Path("cache");
    setenv("XDG_CACHE_HOME", cache_home_.c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

  struct Outcome {
    RunResult result;
    std::string report;
    std::vector<std::string> opened;
    std::vector<std::string> list;  // the JSON list's lines, sorted
  };

  // A front end that writes the run's list too, as --list=json does.
  class ListingFrontEnd : public RecordingFrontEnd {
   public:
    explicit ListingFrontEnd(const TextServices& texts)
        : list_(MakeChartList(ListFormat::kJson, texts, out_)) {}
    void ChartHandled(const ChartEvent& event) override {
      RecordingFrontEnd::ChartHandled(event);
      list_->Chart(event);
    }
    std::vector<std::string> Lines() const {
      std::vector<std::string> lines;
      std::istringstream in(out_.str());
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      std::sort(lines.begin(), lines.end());
      return lines;
    }

   private:
    std::ostringstream out_;
    std::unique_ptr<ChartList> list_;
  };

  // A run as a player makes it, some minutes after the tree was written (so that the cache
  // may trust what it reads), counting the charts it opens.
  Outcome Run(const std::string& game, bool level_cache = true, int64_t minutes_later = 10) {
    Outcome outcome;
    Faults faults;
    faults.before_open = [&](const DirEntry& entry) { outcome.opened.push_back(entry.name); };
    faults.file_system_type = [&](const std::string& type) {
      return fuse_ ? std::string("fuse") : type;
    };
    FaultPlatform counting(*platform_, faults);
    ListingFrontEnd front_end(counting);
    front_end.game_dir = tree_.Path(game);
    front_end.easy = "3";
    front_end.hard = "10";
    RunOptions options;
    options.level_cache = level_cache;
    options.started_ns = Now() + minutes_later * 60 * kSecond;
    outcome.result = PerformDisableRun(counting, front_end, options);
    outcome.report = front_end.report;
    outcome.list = front_end.Lines();
    return outcome;
  }

  static int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  void WriteTree(const std::string& game) {
    tree_.Write(game + "/clear.dat", "a\\easy.bms\r\n");
    tree_.Write(game + "/a/easy.bms", Chart("#PLAYLEVEL 2"));
    tree_.Write(game + "/a/hard.bms", Chart("#PLAYLEVEL 12"));
    tree_.Write(game + "/a/mid.bms", Chart("#PLAYLEVEL 7"));
    tree_.Write(game + "/b/none.bms", Chart("no level"));
  }

  TempTree tree_, cache_tree_;
  std::string cache_home_;
  bool fuse_ = false;  // every directory says it lies on a FUSE mount
  Platform* platform_ = &testing::SystemPlatformIn(65001);
};

// A repeat run lists every chart's texts as a run without the cache does, opening no chart;
// also in another code page than the one that wrote the cache, since it keeps the bytes.
TEST_F(LevelCacheRunTest, ARepeatRunListsTheHeadersTextsWithoutOpeningACharts) {
  const std::string crlf =
      "#PLAYER 1\r\n#GENRE \x83\x57\x83\x83\x83\x93\x83\x8B\r\n"
      "#TITLE \x95\x5C\x8E\xA6\r\n#ARTIST DJ\r\n#BPM 150\r\n#PLAYLEVEL 5\r\n";
  std::string lf = crlf;
  lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/song/sjis.bms", crlf);
  tree_.Write("g/song/lf.bms", lf);
  tree_.Write("g/song/bom.bms",
              "\xEF\xBB\xBF\r\n#TITLE \xE6\x9B\xB2\r\n#SUBTITLE x\r\n#PLAYLEVEL 6\r\n");
  tree_.Write("g/song/none.bms", "#PLAYLEVEL 7\r\n#TITLE late\r\n");
  for (int code_page : {65001, 932, 1252}) {
    SCOPED_TRACE(code_page);
    platform_ = &testing::SystemPlatformIn(code_page);
    const Outcome without = Run("g", false);
    ASSERT_EQ(without.opened.size(), 4u);
    ASSERT_EQ(without.list.size(), 4u);
    EXPECT_NE(without.list[3].find(R"("title":"表示")"), std::string::npos) << without.list[3];
    platform_ = &testing::SystemPlatformIn(65001);
    Run("g");  // learns, in code page 65001 (a later run in another may read it)
    platform_ = &testing::SystemPlatformIn(code_page);
    const Outcome repeat = Run("g");
    EXPECT_EQ(repeat.opened, std::vector<std::string>{});
    EXPECT_EQ(repeat.list, without.list);
  }
}

TEST_F(LevelCacheRunTest, ChartsNotWrittenSinceAreNotOpenedAgain) {
  WriteTree("g");
  Outcome first = Run("g");
  ASSERT_EQ(first.result.kind, RunResult::Kind::kDone) << first.result.message;
  EXPECT_EQ(first.opened.size(), 4u);
  // The two hidden charts were renamed by the first run, which changed their identity: they
  // are read once more. After that, nothing.
  Outcome second = Run("g");
  EXPECT_EQ(second.report, first.report);
  EXPECT_EQ(second.opened.size(), 2u);
  Outcome third = Run("g");
  EXPECT_EQ(third.report, first.report);
  EXPECT_EQ(third.opened, std::vector<std::string>{});
  // Without the cache every chart is read.
  EXPECT_EQ(Run("g", false).opened.size(), 4u);
}

// A chart rewritten in place with the same size, its modification time put back (as a
// program that restores times does): its status change time tells, and it is read again.
TEST_F(LevelCacheRunTest, AChartRewrittenWithItsSizeAndTimeKeptIsReadAgain) {
  WriteTree("g");
  for (int run = 0; run < 2; ++run) ASSERT_EQ(Run("g").result.kind, RunResult::Kind::kDone);
  ASSERT_EQ(Run("g").opened, std::vector<std::string>{});
  struct stat before;
  ASSERT_EQ(stat(tree_.Path("g/a/mid.bms").c_str(), &before), 0);
  tree_.Write("g/a/mid.bms", Chart("#PLAYLEVEL 9"));  // the same length as level 7's
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, tree_.Path("g/a/mid.bms").c_str(), times, 0), 0);
  Outcome after = Run("g");
  EXPECT_EQ(after.opened, std::vector<std::string>{"mid.bms"});
  EXPECT_EQ(after.report, Run("g", false).report);
  EXPECT_NE(after.report.find("\r\n9\t1\t0\t0\r\n"), std::string::npos) << after.report;
}

// A directory on a file system that cannot tell an edit by a file's identity (here one that
// says it is FUSE, as ntfs-3g, exfat-fuse and fusefat do) has every chart read, run after run,
// as without the cache; the ones on the native file system beside it are known.
TEST_F(LevelCacheRunTest, ChartsOnAFileSystemThatCannotTellAnEditAreReadEveryTime) {
  WriteTree("g");
  for (int run = 0; run < 2; ++run) ASSERT_EQ(Run("g").result.kind, RunResult::Kind::kDone);
  ASSERT_EQ(Run("g").opened, std::vector<std::string>{});
  fuse_ = true;
  for (int run = 0; run < 2; ++run) {
    Outcome outcome = Run("g");
    EXPECT_EQ(outcome.opened.size(), 4u) << "run " << run;
    EXPECT_EQ(outcome.report, Run("g", false).report);
  }
}

// Whatever became of the cache file, the result is the run's without it.
TEST_F(LevelCacheRunTest, ACacheThatIsDamagedOrCannotBeWrittenChangesNoResult) {
  WriteTree("g");
  const std::string expected = Run("g", false).report;
  const std::string file = cache_home_ + "/lumwick/" + LevelCache::FileName(tree_.Path("g"));
  ASSERT_EQ(Run("g").report, expected);  // writes the cache
  const std::string whole =
      cache_tree_.Read("cache/lumwick/" + LevelCache::FileName(tree_.Path("g")));
  ASSERT_FALSE(whole.empty());
  std::string flipped = whole;
  flipped[whole.size() / 2] = static_cast<char>(flipped[whole.size() / 2] ^ 0x10);
  for (const std::string& damaged :
       {whole.substr(0, whole.size() / 2), flipped, std::string("x")}) {
    cache_tree_.Write("cache/lumwick/" + LevelCache::FileName(tree_.Path("g")), damaged);
    Outcome run = Run("g");
    EXPECT_EQ(run.result.kind, RunResult::Kind::kDone);
    EXPECT_EQ(run.report, expected);
    EXPECT_EQ(run.opened.size(), 4u);  // nothing was taken from it
  }
  // A cache that cannot be written (its name is a folder's): the run goes through.
  std::remove(file.c_str());
  cache_tree_.MakeDir("cache/lumwick/" + LevelCache::FileName(tree_.Path("g")));
  Outcome unwritable = Run("g");
  EXPECT_EQ(unwritable.result.kind, RunResult::Kind::kDone);
  EXPECT_EQ(unwritable.report, expected);
}

// Two runs at once each write their cache beside it and move it into place: what is left is
// a whole cache, which the next run takes.
TEST_F(LevelCacheRunTest, TwoRunsAtOnceLeaveAWholeCache) {
  WriteTree("g");
  ASSERT_EQ(Run("g").result.kind, RunResult::Kind::kDone);  // hides and settles
  for (int round = 0; round < 5; ++round) {
    std::remove((cache_home_ + "/lumwick/" + LevelCache::FileName(tree_.Path("g"))).c_str());
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      if (child == 0) _exit(Run("g").result.kind == RunResult::Kind::kDone ? 0 : 1);
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Run("g").opened, std::vector<std::string>{}) << "round " << round;
  }
}

}  // namespace
}  // namespace lumwick
