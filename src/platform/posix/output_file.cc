#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/stream_output.h"
#include "platform/system.h"

namespace lumwick {

namespace {

namespace fs = std::filesystem;

// Puts a complete new file in the target's place: on disk before the name moves, so that a
// crash leaves the old file or the new one, whole.
std::string MoveOver(const std::string& temporary, const std::string& target) {
  int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) {
    int error = errno;
    if (fd >= 0) close(fd);
    return std::strerror(error);
  }
  close(fd);
  if (rename(temporary.c_str(), target.c_str()) != 0) return std::strerror(errno);
  return {};
}

// The mode a new file gets from open(2): 0666 less the process's umask.
mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OpenedOutputFile OpenOutputFile(const std::string& path) {
  struct stat st;
  // Written through a link: the file it names is replaced, the link stays.
  std::error_code ignored;
  std::string target = path;
  if (fs::path canonical = fs::weakly_canonical(path, ignored); !ignored) {
    target = canonical.string();
  }
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return {nullptr, std::strerror(EISDIR)};
  if (exists && !S_ISREG(st.st_mode)) {
    errno = 0;
    auto stream = std::make_unique<std::ofstream>(target, std::ios::binary | std::ios::trunc);
    if (!*stream) return {nullptr, errno != 0 ? std::strerror(errno) : "cannot be opened"};
    return {MakeDirectOutput(std::move(stream)), {}};
  }
  std::string temporary = target + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return {nullptr, std::strerror(errno)};
  // The mode the file has, or the one a plain new file would get (mkstemp makes 0600).
  fchmod(fd, exists ? st.st_mode & 07777 : NewFileMode());
  close(fd);
  errno = 0;
  auto stream = std::make_unique<std::ofstream>(temporary, std::ios::binary | std::ios::trunc);
  if (!*stream) {
    int error = errno;
    unlink(temporary.c_str());
    return {nullptr, error != 0 ? std::strerror(error) : "cannot be opened"};
  }
  return {MakeReplacingOutput(
              std::move(stream), [temporary, target] { return MoveOver(temporary, target); },
              [temporary] { unlink(temporary.c_str()); }),
          {}};
}

}  // namespace lumwick
