#include "platform/posix/cache_fetcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
  explicit PosixCacheFetcher(std::string top) : top_(std::move(top)) {}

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

  void FetchHead(const std::string& file, std::size_t size) override {
    // Non-blocking and without following a link, and then only a regular file is read: a
    // FIFO or a device put in a chart's place is never touched.
    Descriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (fd.get() < 0) return;
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    char buffer[4096];
    std::size_t want = std::min(size, sizeof buffer);
    while (pread(fd.get(), buffer, want, 0) < 0 && errno == EINTR) {
    }
  }

 private:
  const std::string top_;
};

}  // namespace

std::unique_ptr<CacheFetcher> MakeCacheFetcher(std::string top) {
  return std::make_unique<PosixCacheFetcher>(std::move(top));
}

}  // namespace lumwick::posix
