#include "platform/posix/cache_fetcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/posix/file_system_type.h"

namespace lumwick::posix {

namespace {

// Closes a descriptor however a call ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class PosixCacheFetcher : public CacheFetcher {
 public:
  PosixCacheFetcher(std::string top, HeadReadWay way, std::size_t open_at_once)
      : top_(std::move(top)), way_(way), open_at_once_(open_at_once) {}

  const std::string& top() const override { return top_; }

  std::string Join(const std::string& directory, std::string_view name) const override {
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path += directory;
    path += '/';
    path += name;
    return path;
  }

  void List(const std::string& directory, const EntryVisitor& visit) override {
    Descriptor dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return;
    // Nothing is fetched from a FUSE mount: a read made beside the walk's own read of the same
    // chart could change what the walk reads there.
    if (OnFuseMount(dir.get())) return;
    // Straight from the kernel, in the order the walk's own listing will give.
    alignas(dirent64) char buffer[8192];
    for (;;) {
      ssize_t n = getdents64(dir.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
        at += d->d_reclen;
        std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = d->d_type;
        if (type == DT_UNKNOWN) {
          // Links are not followed: no loop can hold a fetcher that only goes down.
          struct stat st;
          if (fstatat(dir.get(), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
          type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != DT_DIR && type != DT_REG) continue;
        if (!visit(name, type == DT_DIR)) return;
      }
    }
  }

  void FetchHeads(std::span<const std::string> files, std::size_t size) override {
    std::unique_ptr<HeadReads> reads = TakeReads();
    std::vector<int> open_files;
    open_files.reserve(open_at_once_);
    while (!files.empty()) {
      std::span<const std::string> part = files.first(std::min(files.size(), open_at_once_));
      files = files.subspan(part.size());
      for (const std::string& file : part) {
        // Non-blocking and without following a link, and then only a regular file is read:
        // a FIFO or a device put in a chart's place is never touched.
        int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
          close(fd);
          continue;
        }
        open_files.push_back(fd);
      }
      reads->Read(open_files, size);
      for (int fd : open_files) close(fd);
      open_files.clear();
    }
    GiveBack(std::move(reads));
  }

  // The identity a walk takes follows a link, as these do; a stat opens nothing.
  void FetchIdentities(std::span<const std::string> files) override {
    struct stat st;
    for (const std::string& file : files) fstatat(AT_FDCWD, file.c_str(), &st, 0);
  }

  std::size_t FreeDescriptors() const override { return posix::FreeDescriptors(); }

  // A batch of files, or one listing, and the ring the thread keeps for its next batch.
  std::size_t DescriptorsPerThread() const override { return open_at_once_ + 1; }

 private:
  // Each thread fetches with readers of its own, kept for the next call: a ring costs a
  // few system calls to make.
  std::unique_ptr<HeadReads> TakeReads() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<HeadReads> reads = std::move(idle_.back());
        idle_.pop_back();
        return reads;
      }
    }
    return std::make_unique<HeadReads>(way_, open_at_once_);
  }
  void GiveBack(std::unique_ptr<HeadReads> reads) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(reads));
  }

  const std::string top_;
  const HeadReadWay way_;
  const std::size_t open_at_once_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<HeadReads>> idle_;  // guarded by mutex_
};

}  // namespace

std::size_t FreeDescriptors() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  // Counted from the process's own table: descriptors a library holds count as much as the
  // program's. Where it cannot be read (the limit met already, or no /proc), none is free.
  DIR* table = opendir("/proc/self/fd");
  if (table == nullptr) return 0;
  const int own = dirfd(table);
  std::size_t in_use = 0;
  while (const dirent* d = readdir(table)) {
    char* end = nullptr;
    const unsigned long long fd = std::strtoull(d->d_name, &end, 10);
    if (end == d->d_name || *end != '\0' || fd == static_cast<unsigned long long>(own)) continue;
    // The limit is on the numbers: one at or above it takes no place below it.
    if (limit.rlim_cur == RLIM_INFINITY || fd < limit.rlim_cur) ++in_use;
  }
  closedir(table);
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= SIZE_MAX) return SIZE_MAX;
  const auto soft = static_cast<std::size_t>(limit.rlim_cur);
  return soft > in_use ? soft - in_use : 0;
}

std::unique_ptr<CacheFetcher> MakeCacheFetcher(std::string top, HeadReadWay way) {
  // Files held open at once by one call: fewer under a low limit, so that what the limit
  // leaves to fetching can still be spread over threads. How many threads fetch is the
  // read-ahead's to decide, by DescriptorsPerThread.
  struct rlimit limit;
  rlim_t open_files = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  std::size_t open_at_once = static_cast<std::size_t>(std::clamp<rlim_t>(open_files / 64, 1, 16));
  return std::make_unique<PosixCacheFetcher>(std::move(top), way, open_at_once);
}

}  // namespace lumwick::posix
