/*
 * Checks that a listing job made on a job thread gives the same listing as one performed directly,
 * and that destroying the thread object drops its job without the callback. The calls have a fixed
 * order: Take hands over the job and its callback, Run starts it and tells when it has ended, and
 * Finish runs the teardown and then the callback. From Take until Finish the thread is busy and
 * refuses another job.
 */
#include "app/job_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "app/listing_texts.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::TempTree;

std::string Count(int charts) {
  return listing_texts::kChartsSeenBefore + std::to_string(charts) +
         listing_texts::kChartsSeenAfter;
}

// The job made on the thread lists what the same job made on this thread lists.
TEST(JobThreadTest, AJobMadeOnItsThreadListsWhatItListsHere) {
  // The tree holds 51 charts: 50 under g/s and g/a.bms, the number the count text must end on.
  TempTree tree;
  tree.Write("g/clear.dat", "a.bms\r\n");
  for (int i = 0; i < 50; ++i)
    tree.Write("g/s/" + std::to_string(i) + ".bms", Chart("#PLAYLEVEL 9"));
  tree.Write("g/a.bms", Chart("#PLAYLEVEL 2"));
  Platform& platform = testing::SystemPlatformIn(65001);
  const RunRequest request{tree.Path("g"), "3", "12"};
  ListingJob here(platform, request, true);
  here.Perform();
  ASSERT_NE(here.listing(), nullptr);

  JobThread thread;
  EXPECT_FALSE(thread.busy());
  std::shared_ptr<const RunListing> listed;
  bool torn_down = false;
  ASSERT_TRUE(
      thread.Take(std::make_unique<ListingJob>(platform, request, true), [&](ListingJob& job) {
        EXPECT_TRUE(torn_down);
        // Shares ownership of the listing, so it can still be compared after Finish, whatever
        // becomes of the job.
        listed = job.listing();
      }));
  EXPECT_TRUE(thread.busy());
  EXPECT_EQ(thread.CountText(), Count(0));
  // A second job is not taken while one is under way.
  EXPECT_FALSE(thread.Take(std::make_unique<ListingJob>(platform, request, true), {}));
  // Blocks the test until the job has ended; without the wait the final count and Finish would
  // race with the job.
  std::promise<void> ended;
  thread.Run([&ended] { ended.set_value(); });
  ended.get_future().wait();
  EXPECT_EQ(thread.CountText(), Count(51));
  thread.Finish([&torn_down] { torn_down = true; });
  EXPECT_FALSE(thread.busy());
  ASSERT_NE(listed, nullptr);
  ASSERT_EQ(listed->size(), here.listing()->size());
  for (std::size_t chart = 0; chart < listed->size(); ++chart) {
    EXPECT_EQ(listed->Path(chart), here.listing()->Path(chart));
    EXPECT_EQ(listed->DisabledAfter(chart), here.listing()->DisabledAfter(chart));
  }
}

// Going, it stops the job under way and calls nothing back.
TEST(JobThreadTest, AJobUnderWayIsStoppedWithoutACallBack) {
  TempTree tree;
  tree.Write("g/clear.dat", "");
  tree.Write("g/a.bms", Chart("#PLAYLEVEL 2"));
  Platform& platform = testing::SystemPlatformIn(65001);
  bool called = false;
  {
    JobThread thread;
    ASSERT_TRUE(thread.Take(
        std::make_unique<ListingJob>(platform, RunRequest{tree.Path("g"), "3", "12"}, false),
        [&called](ListingJob&) { called = true; }));
    // Nothing waits here, so the destructor may meet the job at any stage; the callback must stay
    // uncalled in each case.
    thread.Run([] {});
  }
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace lumwick
