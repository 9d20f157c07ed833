#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace lumwick {

// Fetches into the system's cache, from a small pool of threads, the listings and chart
// heads that a walk of a tree will ask for next, so that a walk over a cold cache waits for
// many reads at once instead of one after another. It only warms the cache: the walk still
// lists, opens, reads and renames everything itself, in its own order, so its decisions,
// renames, counts and errors are those it would have without it: the pool takes no more of
// the process's descriptors than the walk can spare, and none when few are free. Fetching
// follows the walk's depth-first order and stays at most `window` steps ahead of the walk.
// Chart heads go to the fetcher in batches of charts that follow each other in that order,
// so that a system that can send many reads to the device in one request does so. It holds
// no more than one batch of open files, or one directory, per thread, and a bounded queue
// of paths.
//
// The walk reports its steps from its own thread; the pool never calls back.
class ReadAhead {
 public:
  struct Limits {
    int threads = 16;
    std::size_t window = 4096;  // steps (directories and charts) ahead of the walk
    std::size_t queue = 16384;  // paths waiting to be fetched
    std::size_t batch = 16;     // chart heads fetched in one call
  };

  // Starts at once if the platform asks for it; otherwise, if the platform fetches at all,
  // once chart reads keep having to wait for the device: a cold cache. A read that waits now
  // and then (a page the system let go) does not start it: on a warm cache fetching would
  // only cost.
  ReadAhead(Platform& platform, std::string top);
  ReadAhead(Platform& platform, std::string top, Limits limits);
  // For a walk that knows most charts' levels by their identities (from the level cache of
  // earlier runs): it reads few charts, so a cold cache shows in its listings and in the
  // identities it takes instead, and what it needs fetched is the charts' identities, not
  // their heads.
  void KnowChartsByIdentity();
  // Stops the pool, waiting for the fetches under way (each a single listing or read).
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The walk's steps: it has entered a directory; it has read a chart.
  void DirectoryEntered() {
    if (watching_listings_) entered_at_ = std::chrono::steady_clock::now();
    Advance();
  }
  // The walk has its first entry of the directory it entered last (or any later entry).
  void EntryListed() {
    if (entered_at_ != std::chrono::steady_clock::time_point{}) FirstEntryListed();
  }
  void ChartRead(bool waited) {
    if (!tried_) {
      // Reads that waited must outnumber those that did not by a good margin: on a cold
      // cache nearly every read waits, on a warm one a few now and then, some in a row.
      cold_score_ = waited ? cold_score_ + 1 : cold_score_ > 0 ? cold_score_ - 1 : 0;
      if (cold_score_ >= kColdScore) Start();
    }
    Advance();
  }

  // A chart whose level was known without reading it.
  void ChartKnown() { Advance(); }
  // The walk asks for a chart's identity (for the level cache of earlier runs), and has it.
  // On a cold cache the identity waits for the device every few charts (one block of the
  // system's holds the identities of several files): a walk that knows its charts by
  // identity and reads few of them tells a cold cache here first.
  // Once the identities have come quickly for a long while, only one in kSparseStep is timed,
  // until a slow one among them brings back the watch of every identity: two clock readings a
  // chart took about a twentieth of a warm repeat run's own time.
  void IdentityAsked() {
    if (!watching_identities_) return;
    if (identities_unwatched_ > 0) {
      --identities_unwatched_;
      return;
    }
    asked_at_ = std::chrono::steady_clock::now();
  }
  void IdentityTaken() {
    if (asked_at_ != std::chrono::steady_clock::time_point{}) ScoreIdentity();
  }

  bool running() const { return !workers_.empty(); }
  // How many listings and chart heads the pool has fetched so far.
  std::size_t fetched() const { return fetched_.load(std::memory_order_relaxed); }

  // Whether a name on disk may be a chart the walk will read: it ends in ".bms" or ".$$$",
  // in any letter case. Only ASCII letters can lower to those bytes.
  static bool MayBeChart(std::string_view disk_name);

  // How many threads may fetch beside a walk, at most `most`, when the process may open
  // `free_descriptors` more and each thread holds up to `per_thread` at once. The walk holds
  // one listing per level of depth and a chart or two: it keeps three quarters of what is
  // free, and never less than kWalkDescriptors; with fewer free, nothing is fetched.
  static int PoolThreads(std::size_t free_descriptors, std::size_t per_thread, int most);
  static constexpr std::size_t kWalkDescriptors = 128;

 private:
  struct Task {
    std::vector<uint32_t> order;  // the position in a depth-first walk, entry by entry
    std::string path;
    bool directory = false;
  };
  struct Later {
    bool operator()(const Task& a, const Task& b) const { return a.order > b.order; }
  };

  void Start();
  // Scores how long the listing of the directory entered last took to give its first block.
  void FirstEntryListed();
  // Scores how long the identity asked for last took.
  void ScoreIdentity();
  void Advance() {
    if (!running()) return;
    std::size_t steps = progress_.fetch_add(1) + 1;
    if (steps >= wake_at_.load()) WakeWorkers();
  }
  void WakeWorkers();
  void Work();
  bool TakeTasks(std::vector<Task>* tasks);
  void Fetch(std::vector<Task>& tasks);
  void List(const Task& task);

  Platform& platform_;
  const std::string top_;
  const Limits limits_;
  static constexpr int kColdScore = 24;  // say, 24 reads in a row that waited
  // A listing's first block takes a few microseconds from memory, hundreds from the device
  // (Linux cannot say which it was, as it can for a read); a score as for reads.
  static constexpr std::chrono::microseconds kSlowListing{100};
  static constexpr int kColdListings = 8;
  // An identity from memory takes a microsecond or a few, one that waits for the device tens
  // or hundreds. On a cold cache a slow one comes every few charts, on a warm one a handful
  // in a hundred thousand: each slow one weighs as much as four quick ones in the score.
  static constexpr std::chrono::microseconds kSlowIdentity{30};
  static constexpr int kSlowIdentityWeight = 4;
  static constexpr int kColdIdentityScore = 24;
  static constexpr int kQuickIdentitiesForSparseWatch = 4096;
  static constexpr int kSparseStep = 16;

  bool tried_ = false;                                // the walk's thread only
  bool watching_listings_ = false;                    // the walk's thread only
  int slow_listings_ = 0;                             // the walk's thread only
  std::chrono::steady_clock::time_point entered_at_;  // the walk's thread only
  bool watching_identities_ = false;                  // the walk's thread only
  int identity_score_ = 0;                            // the walk's thread only
  std::chrono::steady_clock::time_point asked_at_;    // the walk's thread only
  int quick_identities_ = 0;                          // the walk's thread only: in a row
  int identities_unwatched_ = 0;                      // the walk's thread only: to come
  std::atomic<bool> identities_only_{false};
  int cold_score_ = 0;  // the walk's thread only
  std::unique_ptr<CacheFetcher> fetcher_;

  std::atomic<std::size_t> progress_{0};  // the walk's steps
  std::atomic<std::size_t> wake_at_{SIZE_MAX};
  std::atomic<std::size_t> fetched_{0};

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Task> queue_;  // a heap, first in walk order at its front; guarded by mutex_
  std::size_t taken_ = 0;    // guarded by mutex_
  bool stopping_ = false;    // guarded by mutex_
  std::vector<std::thread> workers_;
};

}  // namespace lumwick
