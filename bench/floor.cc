// The floor: the least work any program must do for a disable run on a tree, and nothing
// more. Per directory one listing; per chart one open, the reads up to its level line (one,
// for a real chart) and one close; per chart whose state changes one rename; per chart with
// a level one hash-set lookup of its path. A disabled chart is read under the name it has
// and decided as if it were shown: it is renamed only when it is to be shown. No code page,
// no collation, no error texts: the clear list comes prepared (UTF-8, ASCII letters
// lowered, "/" between components), and the tree is assumed to hold no links, no case
// twins and nothing unreadable.
//
//   lumwick-floor [--read-ahead] [--step-by-step] GAME_DIR FLOOR_LIST EASY HARD
//
// With --step-by-step it renames as a run that restores every disabled chart first and then
// decides it does: every chart that stays disabled is renamed twice.
//
// With --read-ahead it is the parallel floor: the same walk, with the same kind of read-ahead
// as Lumwick's (16 threads fetching the listings and chart heads into the cache in
// depth-first order, at most 4096 steps ahead of the walk, the heads of up to 16 charts in
// a row read through io_uring with one submission), started at once.
//
// Prints the level report in Lumwick's format, so that the benchmark can check that both
// made the same decisions.

#include <dirent.h>
#include <fcntl.h>
#include <liburing.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kLevels = 17;

struct Tally {
  int easy = 0;
  int hard = 17;
  bool step_by_step = false;
  std::unordered_set<std::string> cleared;
  std::array<int, kLevels> sum{}, cleared_count{}, disabled{};
};

void LowerAscii(std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c - 'A' + 'a');
  }
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The value of the first "#playlevel" line, -1 without one; it needs no more than the
// value's own digits.
int ReadLevel(int fd) {
  char buffer[4096];
  std::string line;  // carries a line that runs over a block end
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return -1;
    line.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (;;) {
      std::size_t end = line.find('\r', start);
      if (end == std::string::npos) break;
      if (end - start >= 10 && strncasecmp(line.data() + start, "#playlevel", 10) == 0) {
        return std::atoi(line.c_str() + start + 10);
      }
      start = end + 1;
      if (start < line.size() && line[start] == '\n') ++start;
    }
    line.erase(0, start);
  }
}

// Fetches listings and chart heads into the cache from a pool of threads, in depth-first
// order, at most `kWindow` steps ahead of the walk, which counts its steps in `progress`.
class ReadAhead {
 public:
  static constexpr int kThreads = 16;
  static constexpr std::size_t kWindow = 4096;
  static constexpr std::size_t kQueue = 16384;
  static constexpr std::size_t kBatch = 16;

  explicit ReadAhead(const std::string& top) {
    queue_.push_back({{}, top, true});
    for (int i = 0; i < kThreads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  void Step() {
    if (progress_.fetch_add(1) + 1 >= wake_at_.load()) {
      wake_at_.store(SIZE_MAX);
      { std::lock_guard<std::mutex> lock(mutex_); }
      wake_.notify_all();
    }
  }

 private:
  struct Task {
    std::vector<uint32_t> order;
    std::string path;
    bool directory;
  };
  static bool Later(const Task& a, const Task& b) { return a.order > b.order; }

  void Work() {
    io_uring ring;
    bool together = io_uring_queue_init(kBatch, &ring, 0) == 0;
    std::vector<Task> tasks;
    while (Take(&tasks)) {
      if (tasks.front().directory) {
        List(tasks.front());
      } else {
        ReadHeads(tasks, together ? &ring : nullptr);
      }
    }
    if (together) io_uring_queue_exit(&ring);
  }

  // A directory alone, or up to kBatch charts in a row; false once stopping.
  bool Take(std::vector<Task>* tasks) {
    tasks->clear();
    std::unique_lock<std::mutex> lock(mutex_);
    auto needed = [&] { return taken_ + 1 > kWindow ? taken_ + 1 - kWindow : 0; };
    for (;;) {
      if (stopping_) return false;
      if (queue_.empty()) {
        wake_.wait(lock);
        continue;
      }
      if (progress_.load() >= needed()) break;
      wake_at_.store(needed() + kWindow / 4);
      if (progress_.load() >= needed()) break;
      wake_.wait_for(lock, std::chrono::milliseconds(20));
    }
    do {
      std::pop_heap(queue_.begin(), queue_.end(), Later);
      tasks->push_back(std::move(queue_.back()));
      queue_.pop_back();
      ++taken_;
    } while (!tasks->front().directory && tasks->size() < kBatch && !queue_.empty() &&
             !queue_.front().directory && progress_.load() >= needed());
    return true;
  }

  static void ReadHeads(const std::vector<Task>& tasks, io_uring* ring) {
    static thread_local char buffers[kBatch][4096];
    std::vector<int> fds;
    for (const Task& task : tasks) {
      int fd = open(task.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
      if (fd >= 0) fds.push_back(fd);
    }
    if (ring != nullptr) {
      for (std::size_t i = 0; i < fds.size(); ++i) {
        io_uring_prep_read(io_uring_get_sqe(ring), fds[i], buffers[i], 4096, 0);
      }
      int sent = io_uring_submit(ring);
      io_uring_cqe* cqe;
      for (int i = 0; i < sent && io_uring_wait_cqe(ring, &cqe) == 0; ++i) {
        io_uring_cqe_seen(ring, cqe);
      }
    } else {
      for (int fd : fds) {
        [[maybe_unused]] ssize_t n = pread(fd, buffers[0], 4096, 0);
      }
    }
    for (int fd : fds) close(fd);
  }

  void List(const Task& task) {
    int fd = open(task.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    std::size_t room;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      room = kQueue > queue_.size() ? kQueue - queue_.size() : 0;
    }
    std::vector<Task> found;
    alignas(dirent64) char buffer[8192];
    ssize_t n;
    while ((n = getdents64(fd, buffer, sizeof buffer)) > 0 && found.size() < room) {
      for (ssize_t at = 0; at < n && found.size() < room;) {
        const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
        at += d->d_reclen;
        std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        std::string lower(name.substr(name.size() < 4 ? 0 : name.size() - 4));
        LowerAscii(lower, 0);
        bool chart = d->d_type == DT_REG && (lower == ".bms" || lower == ".$$$");
        if (d->d_type != DT_DIR && !chart) continue;
        Task next{task.order, task.path + "/" + std::string(name), d->d_type == DT_DIR};
        next.order.push_back(static_cast<uint32_t>(found.size()));
        found.push_back(std::move(next));
      }
    }
    close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    for (Task& next : found) {
      queue_.push_back(std::move(next));
      std::push_heap(queue_.begin(), queue_.end(), Later);
    }
    wake_.notify_all();
  }

  std::atomic<std::size_t> progress_{0};
  std::atomic<std::size_t> wake_at_{SIZE_MAX};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Task> queue_;
  std::size_t taken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

ReadAhead* read_ahead = nullptr;

void Step() {
  if (read_ahead != nullptr) read_ahead->Step();
}

void Walk(int dir_fd, std::string& path, Tally& tally) {
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    close(dir_fd);
    return;
  }
  std::vector<std::string> created;  // a renamed entry may be listed again
  const std::size_t base = path.size();
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type == DT_DIR) {
      path.append("/").append(name);
      LowerAscii(path, base);
      int sub = openat(dir_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub >= 0) {
        Step();
        Walk(sub, path, tally);
      }
      path.resize(base);
      continue;
    }
    bool seen = false;
    for (const std::string& made : created) seen = seen || made == name;
    if (seen) continue;
    std::string lower(name);
    LowerAscii(lower, 0);
    std::string current(name);
    const bool was_disabled = EndsWith(lower, ".$$$");
    if (was_disabled) {
      lower.replace(lower.size() - 4, 4, ".bms");
      if (tally.step_by_step) {
        if (renameat(dir_fd, current.c_str(), dir_fd, lower.c_str()) != 0) continue;
        created.push_back(lower);
        current = lower;
      }
    }
    if (!EndsWith(lower, ".bms")) continue;
    const bool disabled_now = was_disabled && !tally.step_by_step;
    int fd = openat(dir_fd, current.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    int level = ReadLevel(fd);
    close(fd);
    Step();
    bool disable = false;
    if (level >= 0 && level < kLevels) {
      ++tally.sum[level];
      path.append("/").append(lower);
      bool cleared = tally.cleared.count(path) != 0;
      path.resize(base);
      if (cleared) ++tally.cleared_count[level];
      disable = (cleared && level <= tally.easy) || (!cleared && level >= tally.hard);
    }
    if (disable && disabled_now) {
      ++tally.disabled[level];  // it stays as it is
    } else if (disable) {
      std::string disabled = lower.substr(0, lower.size() - 4) + ".$$$";
      if (renameat(dir_fd, current.c_str(), dir_fd, disabled.c_str()) == 0) {
        created.push_back(disabled);
        ++tally.disabled[level];
      }
    } else if (disabled_now) {
      if (renameat(dir_fd, current.c_str(), dir_fd, lower.c_str()) == 0) created.push_back(lower);
    }
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  bool parallel = false;
  Tally tally;
  for (; argc > 1 && std::string_view(argv[1]).substr(0, 2) == "--"; --argc, ++argv) {
    std::string_view option = argv[1];
    if (option == "--read-ahead") {
      parallel = true;
    } else if (option == "--step-by-step") {
      tally.step_by_step = true;
    } else {
      argc = 0;
      break;
    }
  }
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: lumwick-floor [--read-ahead] [--step-by-step] GAME_DIR FLOOR_LIST EASY "
                 "HARD\n");
    return 64;
  }
  tally.easy = std::atoi(argv[3]);
  tally.hard = std::atoi(argv[4]);
  {
    int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::perror(argv[2]);
      return 2;
    }
    std::string list;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
      list.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    std::size_t start = 0;
    for (std::size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) {
      // Kept with a leading "/", the form the walk's paths have.
      tally.cleared.emplace("/" + list.substr(start, end - start));
    }
  }
  int top = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) {
    std::perror(argv[1]);
    return 2;
  }
  std::string path;
  {
    std::unique_ptr<ReadAhead> fetching;
    if (parallel) {
      fetching = std::make_unique<ReadAhead>(argv[1]);
      read_ahead = fetching.get();
    }
    Walk(top, path, tally);
    read_ahead = nullptr;
  }
  std::string report = "Level\tSum\tCleared\tDisabled\r\n";
  for (int level = 0; level < kLevels; ++level) {
    report += std::to_string(level) + "\t" + std::to_string(tally.sum[level]) + "\t" +
              std::to_string(tally.cleared_count[level]) + "\t" +
              std::to_string(tally.disabled[level]) + "\r\n";
  }
  std::fwrite(report.data(), 1, report.size(), stdout);
  return 0;
}
