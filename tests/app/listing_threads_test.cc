// A run from a list window goes on in a worker thread while the window's thread draws the
// rows of the list it shows: what each does must be what it does alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/run_listing.h"
#include "platform/platform.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"
#include "support/titled_charts.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::TempTree;

constexpr int kCharts = 3000;

// A game of kCharts charts in code page 932's terms: a third named in Japanese (the code page
// holds them), a third with letters it lacks ("café"), a third in ASCII; every level, some
// hidden, some cleared, and clear record lines that name no chart.
std::string WriteGame(const TempTree& tree, const Platform& platform) {
  static const char* const kStems[] = {"曲", "café", "song"};
  std::string clear;
  for (int i = 0; i < kCharts; ++i) {
    const std::string folder = "p" + std::to_string(i / 100);
    const std::string stem = kStems[i % 3] + std::to_string(i);
    tree.Write("g/" + folder + "/" + stem + (i % 7 == 0 ? ".$$$" : ".bms"),
               Chart("#PLAYLEVEL " + std::to_string(i % 17)));
    if (i % 3 != 1 && i % 4 == 0) clear += platform.FromUtf8(folder + "\\" + stem + ".bms\r\n");
  }
  clear += platform.FromUtf8("gone\\曲.bms\r\ngone\\x.bms\r\n");
  tree.Write("g/clear.dat", clear);
  return tree.Path("g");
}

// The cells of every view of a listing, view by view (every filter, sorted by the rule, the
// title or the artist), row by row, as a window draws them.
std::vector<std::string> Draw(const std::shared_ptr<const RunListing>& listing) {
  constexpr ListColumn kSorts[] = {ListColumn::kRule, ListColumn::kTitle, ListColumn::kArtist};
  std::vector<std::string> cells;
  for (int filter = 0; filter < kListFilterCount; ++filter) {
    ListingView view(listing);
    view.SetFilter(static_cast<ListFilter>(filter));
    view.SortBy(static_cast<int>(kSorts[filter % 3]), filter % 2 == 1);
    for (std::size_t row = 0; row < view.RowCount(); ++row) {
      for (int column = 0; column < view.ColumnCount(); ++column) {
        cells.push_back(view.Cell(row, column));
      }
    }
    for (int row = 0; row < ListingView::kLevelTableLevels; ++row) {
      for (int column = 0; column < ListingView::kLevelTableFields; ++column) {
        cells.push_back(view.LevelCell(row, column));
      }
    }
  }
  return cells;
}

// The listing's every chart, as a window exports them.
std::string Exported(const std::shared_ptr<const RunListing>& listing) {
  ListingView view(listing);
  view.SetFilter(ListFilter::kAll);
  std::ostringstream out;
  view.Export(ListFormat::kJson, out);
  return out.str();
}

// What a real run did: the tree after it, and its list of every chart (as a set of lines: the
// walk's order is the file system's).
struct Outcome {
  RunResult::Kind kind = RunResult::Kind::kDone;
  std::map<std::string, std::string> tree;
  std::vector<std::string> list;
};

Outcome OutcomeOf(const ListingJob& job, const TempTree& tree) {
  Outcome outcome;
  outcome.kind = job.result().kind;
  outcome.tree = tree.Snapshot();
  if (!job.listing()) return outcome;
  ListingView view(job.listing());
  view.SetFilter(ListFilter::kAll);
  std::ostringstream out;
  view.Export(ListFormat::kTsv, out);
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) outcome.list.push_back(line);
  std::sort(outcome.list.begin(), outcome.list.end());
  return outcome;
}

// How many entries of two sorted lists, or two trees, differ.
template <typename Range>
std::size_t Differences(const Range& a, const Range& b) {
  std::vector<typename Range::value_type> differ;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(differ));
  return differ.size();
}

// The system's platform, counting the calls made to its text services (the only part that a
// listing, which holds it as const, can reach).
class CountingPlatform : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  int calls() const { return calls_.load(); }
  void Reset() { calls_.store(0); }

  const CodePage& code_page() const override { return Count(), inner_.code_page(); }
  std::string Lowercase(std::string_view text) const override {
    return Count(), inner_.Lowercase(text);
  }
  std::string CompareKey(std::string_view text) const override {
    return Count(), inner_.CompareKey(text);
  }
  std::string FoldKey(std::string_view text) const override {
    return Count(), inner_.FoldKey(text);
  }
  std::string FromUtf8(std::string_view utf8) const override {
    return Count(), inner_.FromUtf8(utf8);
  }
  std::string ToUtf8(std::string_view text) const override { return Count(), inner_.ToUtf8(text); }
  char PathSeparator() const override { return Count(), inner_.PathSeparator(); }
  std::string_view TextLineEnd() const override { return Count(), inner_.TextLineEnd(); }

 private:
  void Count() const { calls_.fetch_add(1); }
  mutable std::atomic<int> calls_{0};
};

TEST(ListingThreadTest, DrawingRowsNeverCallsThePlatform) {
  CountingPlatform platform(testing::SystemPlatformIn(932));
  TempTree tree;
  const std::string game = platform.FromUtf8(WriteGame(tree, platform));
  for (bool dry_run : {true, false}) {
    ListingJob job(platform, {game, "3", "9"}, dry_run);
    job.Perform();
    ASSERT_EQ(job.result().kind, RunResult::Kind::kDone) << job.result().message;
    platform.Reset();
    const std::vector<std::string> cells = Draw(job.listing());
    EXPECT_GT(cells.size(), static_cast<std::size_t>(kCharts));
    EXPECT_EQ(platform.calls(), 0) << (dry_run ? "preview" : "run");
  }
}

// What the charts' headers say is kept as plain text too: drawn, searched and sorted by
// without the platform.
TEST(ListingThreadTest, DrawingSearchingAndSortingTitledRowsNeverCallsThePlatform) {
  CountingPlatform platform(testing::SystemPlatformIn(932));
  std::shared_ptr<const RunListing> listing = testing::ListingOf(platform, testing::TitledCharts());
  platform.Reset();
  const std::vector<std::string> cells = Draw(listing);
  EXPECT_NE(std::find(cells.begin(), cells.end(), "星の夜 [HYPER]"), cells.end());
  ListingView view(listing);
  view.SetFilter(ListFilter::kAll);
  view.SortBy(static_cast<int>(ListColumn::kGenre), false);
  view.SetSearch("sato");
  EXPECT_EQ(view.RowCount(), 4u);
  EXPECT_EQ(platform.calls(), 0);
}

TEST(ListingThreadTest, ARunBesideAWindowDrawingRowsRenamesAndListsAsARunAlone) {
  Platform& platform = testing::SystemPlatformIn(932);
  auto request = [&](const std::string& game) { return RunRequest{game, "3", "9"}; };

  // The preview the window shows, and the run made alone.
  TempTree alone_tree;
  const std::string alone_game = platform.FromUtf8(WriteGame(alone_tree, platform));
  ListingJob preview(platform, request(alone_game), true);
  preview.Perform();
  ASSERT_EQ(preview.result().kind, RunResult::Kind::kDone) << preview.result().message;
  const std::shared_ptr<const RunListing> shown = preview.listing();
  const std::vector<std::string> drawn_alone = Draw(shown);
  const std::string exported_alone = Exported(shown);
  ListingJob alone(platform, request(alone_game), false);
  alone.Perform();
  const Outcome expected = OutcomeOf(alone, alone_tree);
  ASSERT_EQ(expected.kind, RunResult::Kind::kDone) << alone.result().message;
  ASSERT_EQ(expected.list.size(), static_cast<std::size_t>(kCharts) + 1);  // and the head line
  // The run renames charts of every kind of name, both ways.
  auto renamed = [&](const char* before, const char* after) {
    return !alone_tree.Exists(std::string("g/p0/") + before) &&
           alone_tree.Exists(std::string("g/p0/") + after);
  };
  ASSERT_TRUE(renamed("café7.$$$", "café7.bms"));
  ASSERT_TRUE(renamed("café10.bms", "café10.$$$"));
  ASSERT_TRUE(renamed("曲9.bms", "曲9.$$$"));

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    TempTree tree;
    const std::string game = platform.FromUtf8(WriteGame(tree, platform));
    ListingJob job(platform, request(game), false);
    std::atomic<bool> done{false};
    std::string run_threw;
    std::thread worker([&] {
      try {
        job.Perform();
      } catch (const std::exception& thrown) {
        run_threw = thrown.what();
      }
      done.store(true);
    });
    // The window's thread redraws its rows throughout the run, at least once.
    int draws = 0;
    std::size_t wrong_draws = 0;
    std::string draw_threw;
    do {
      try {
        // Drawn, and exported as the window exports: through the text services.
        wrong_draws += Draw(shown) != drawn_alone || Exported(shown) != exported_alone;
      } catch (const std::exception& thrown) {
        ++wrong_draws;
        draw_threw = thrown.what();
      }
      ++draws;
    } while (!done.load());
    worker.join();
    ASSERT_EQ(run_threw, "");
    const Outcome outcome = OutcomeOf(job, tree);
    EXPECT_EQ(outcome.kind, RunResult::Kind::kDone) << job.result().message;
    EXPECT_EQ(Differences(outcome.tree, expected.tree), 0u) << "names on disk that differ";
    EXPECT_EQ(Differences(outcome.list, expected.list), 0u) << "list lines that differ";
    EXPECT_EQ(wrong_draws, 0u) << "of " << draws << " draws; thrown: " << draw_threw;
  }
}

}  // namespace
}  // namespace lumwick
