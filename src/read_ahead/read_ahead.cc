#include "read_ahead/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "read_ahead/chart_block.h"

namespace lumwick {

namespace {

bool EndsWithAsciiCaseBlind(std::string_view text, std::string_view lower_end) {
  if (text.size() < lower_end.size()) return false;
  text.remove_prefix(text.size() - lower_end.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_end[i]) return false;
  }
  return true;
}

// A worker held back by the window looks again after this long even if the walk's wake-up
// went astray.
constexpr std::chrono::milliseconds kRecheck{20};

}  // namespace

bool ReadAhead::MayBeChart(std::string_view disk_name) {
  return EndsWithAsciiCaseBlind(disk_name, ".bms") || EndsWithAsciiCaseBlind(disk_name, ".$$$");
}

ReadAhead::ReadAhead(Platform& platform, std::string top)
    : ReadAhead(platform, std::move(top), Limits{}) {}

ReadAhead::ReadAhead(Platform& platform, std::string top, Limits limits)
    : platform_(platform), top_(std::move(top)), limits_(limits) {
  switch (platform_.read_ahead_start()) {
    case ReadAheadStart::kNever:
      tried_ = true;
      break;
    case ReadAheadStart::kAtOnce:
      Start();
      break;
    case ReadAheadStart::kWhenWaiting:
      break;
  }
}

void ReadAhead::KnowChartsByIdentity() {
  identities_only_ = true;
  watching_listings_ = !tried_;
  watching_identities_ = !tried_;
}

void ReadAhead::ScoreIdentity() {
  const bool slow = std::chrono::steady_clock::now() - asked_at_ >= kSlowIdentity;
  asked_at_ = {};
  identity_score_ = slow                  ? identity_score_ + kSlowIdentityWeight
                    : identity_score_ > 0 ? identity_score_ - 1
                                          : 0;
  quick_identities_ = slow ? 0 : std::min(quick_identities_ + 1, kQuickIdentitiesForSparseWatch);
  if (quick_identities_ == kQuickIdentitiesForSparseWatch) identities_unwatched_ = kSparseStep - 1;
  if (identity_score_ >= kColdIdentityScore && !tried_) Start();
}

void ReadAhead::FirstEntryListed() {
  const bool slow = std::chrono::steady_clock::now() - entered_at_ >= kSlowListing;
  entered_at_ = {};
  slow_listings_ = slow ? slow_listings_ + 1 : slow_listings_ > 0 ? slow_listings_ - 1 : 0;
  if (slow_listings_ >= kColdListings && !tried_) Start();
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

int ReadAhead::PoolThreads(std::size_t free_descriptors, std::size_t per_thread, int most) {
  if (most < 1 || free_descriptors <= kWalkDescriptors) return 0;
  const std::size_t spare = std::min(free_descriptors / 4, free_descriptors - kWalkDescriptors);
  if (per_thread == 0) return most;
  return static_cast<int>(std::min(static_cast<std::size_t>(most), spare / per_thread));
}

void ReadAhead::Start() {
  tried_ = true;
  watching_listings_ = false;
  watching_identities_ = false;
  fetcher_ = platform_.OpenCacheFetcher(top_);
  if (!fetcher_) return;
  // Measured now, with the walk's listings so far open: what the pool takes, the walk cannot.
  const int threads =
      PoolThreads(fetcher_->FreeDescriptors(), fetcher_->DescriptorsPerThread(), limits_.threads);
  if (threads < 1) {
    fetcher_.reset();
    return;
  }
  queue_.push_back(Task{{}, fetcher_->top(), true});
  try {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for (or none) only fetch less: the walk goes on as it would.
  }
}

void ReadAhead::WakeWorkers() {
  wake_at_.store(SIZE_MAX);
  // Passing through the lock puts this wake-up after the wait of a worker that has just
  // found itself held back, so that it cannot be missed.
  { std::lock_guard<std::mutex> lock(mutex_); }
  wake_.notify_all();
}

bool ReadAhead::TakeTasks(std::vector<Task>* tasks) {
  tasks->clear();
  std::unique_lock<std::mutex> lock(mutex_);
  // Steps the walk must have taken before the next task is within the window.
  auto needed = [&] { return taken_ + 1 > limits_.window ? taken_ + 1 - limits_.window : 0; };
  for (;;) {
    if (stopping_) return false;
    if (queue_.empty()) {
      // Either a listing under way brings more, or everything has been fetched.
      wake_.wait(lock);
      continue;
    }
    if (progress_.load() >= needed()) break;
    // Woken again once the walk has come a quarter window further than needed, so that
    // the pool wakes in batches rather than at every step.
    wake_at_.store(needed() + limits_.window / 4);
    if (progress_.load() >= needed()) break;
    wake_.wait_for(lock, kRecheck);
  }
  // A directory alone; charts with the charts that follow them, as far as the window lets.
  do {
    std::pop_heap(queue_.begin(), queue_.end(), Later{});
    tasks->push_back(std::move(queue_.back()));
    queue_.pop_back();
    ++taken_;
  } while (!tasks->front().directory && tasks->size() < limits_.batch && !queue_.empty() &&
           !queue_.front().directory && progress_.load() >= needed());
  return true;
}

void ReadAhead::Work() {
  std::vector<Task> tasks;
  while (TakeTasks(&tasks)) {
    Fetch(tasks);
    fetched_.fetch_add(tasks.size(), std::memory_order_relaxed);
  }
}

void ReadAhead::Fetch(std::vector<Task>& tasks) {
  if (tasks.front().directory) {
    List(tasks.front());
    return;
  }
  std::vector<std::string> files;
  files.reserve(tasks.size());
  for (Task& task : tasks) files.push_back(std::move(task.path));
  if (identities_only_) {
    fetcher_->FetchIdentities(files);
  } else {
    fetcher_->FetchHeads(files, kChartBlockSize);
  }
}

void ReadAhead::List(const Task& task) {
  std::size_t room;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    room = limits_.queue > queue_.size() ? limits_.queue - queue_.size() : 0;
  }
  std::vector<Task> found;
  uint32_t index = 0;
  fetcher_->List(task.path, [&](std::string_view name, bool is_directory) {
    if (!is_directory && !MayBeChart(name)) return true;
    // A directory with more entries than the queue holds is fetched only in part.
    if (found.size() >= room) return false;
    Task next{task.order, fetcher_->Join(task.path, name), is_directory};
    next.order.push_back(index++);
    found.push_back(std::move(next));
    return true;
  });
  if (found.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Task& next : found) {
      queue_.push_back(std::move(next));
      std::push_heap(queue_.begin(), queue_.end(), Later{});
    }
  }
  wake_.notify_all();
}

}  // namespace lumwick
