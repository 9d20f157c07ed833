/*
 * Does file work with POSIX calls on paths that ResolvePath has first turned from the run's text
 * into names on disk, and reports read and write failures as Windows error codes. The same text_
 * serves that lookup and, through DiskNameToText, the way back for paths handed to the run. Reads
 * check the opened descriptor, writes go through a temporary file and a rename, and the folder
 * methods start from environment variables.
 */
#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/cache_fetcher.h"
#include "platform/posix/error_codes.h"
#include "platform/posix/locale_env.h"
#include "platform/posix/path_resolver.h"
#include "platform/posix/posix_directory.h"

namespace lumwick::posix {

namespace {

// The Windows code for a failed step on a resolved path: a missing directory on the way
// is "path not found", as Windows reports it.
int CodeFor(int error, const ResolvedPath& resolved) {
  if (error == ENOENT && !resolved.parent_exists) return kErrorPathNotFound;
  return WindowsCodeFromErrno(error);
}

// st is filled only when this returns true, so callers look at the mode after the &&. stat follows
// links: a link counts as what it points to.
bool StatResolved(const ResolvedPath& resolved, struct stat* st) {
  return !resolved.path.empty() && stat(resolved.path.c_str(), st) == 0;
}

// write may take only a part: of 10 bytes it may accept 4, and the loop goes on with the other 6.
// On false, errno is still that of the failed write, which WriteWholeFile reads.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

PosixPlatform::PosixPlatform()
    : PosixPlatform(CodePageForLocale(LocaleNameFor("LC_CTYPE")),
                    IcuLocaleId(LocaleNameFor("LC_COLLATE"))) {}

PosixPlatform::PosixPlatform(int code_page_id, const std::string& collation_locale_id)
    : TextForwardedTo(text_), text_(code_page_id, collation_locale_id) {}

std::u16string PosixPlatform::DecodeExactly(int code_page_id, std::string_view text) const {
  if (code_page_id == text_.code_page().id) return text_.DecodeExactly(text);
  const IcuText& other = other_code_pages_.For(
      code_page_id, [](int id) { return std::make_unique<IcuText>(id, "root"); });
  return other.DecodeExactly(text);
}

bool PosixPlatform::DirectoryExists(const std::string& path) {
  struct stat st;
  return StatResolved(ResolvePath(text_, path), &st) && S_ISDIR(st.st_mode);
}

bool PosixPlatform::FileTest(const std::string& path) {
  // M12: a file is whatever exists and is no directory, whatever its date.
  struct stat st;
  return StatResolved(ResolvePath(text_, path), &st) && !S_ISDIR(st.st_mode);
}

FileBytes PosixPlatform::ReadWholeFile(const std::string& path) {
  ResolvedPath resolved = ResolvePath(text_, path);
  if (resolved.path.empty()) return {{}, kErrorFileNotFound};
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the check below
  // can refuse it; O_NOCTTY keeps a terminal device from becoming the controlling terminal.
  int fd = open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {{}, CodeFor(errno, resolved)};
  FileBytes result;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Only a regular file has a whole to read: a device or a FIFO may never end.
    close(fd);
    return {{}, kErrorAccessDenied};
  }
  // The size is only a hint for the allocation: the loop runs until read gives 0, so a file that
  // grew or shrank meanwhile is still taken to its end.
  result.bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = WindowsCodeFromErrno(errno);
      result.bytes.clear();
      break;
    }
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return result;
}

std::unique_ptr<Directory> PosixPlatform::OpenDirectory(const std::string& path) {
  ResolvedPath resolved = ResolvePath(text_, path);
  if (resolved.path.empty()) return nullptr;
  int fd = open(resolved.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return PosixDirectory::Open(text_, fd);
}

int PosixPlatform::WriteWholeFile(const std::string& path, std::string_view bytes) {
  ResolvedPath resolved = ResolvePath(text_, path);
  if (resolved.path.empty()) return kErrorFileNotFound;
  if (!resolved.parent_exists) return kErrorPathNotFound;
  // Write beside the file, then put the new file in its place in one step.
  std::string target = resolved.path;
  char real[PATH_MAX];
  // realpath fails for a file that does not exist yet, and target then stays as resolved. Without
  // this step the rename would replace the link itself.
  if (realpath(target.c_str(), real) != nullptr) target = real;  // write through a link
  // In the target's own directory, because rename cannot cross file systems; mkstemp overwrites
  // the X's in place.
  std::string temporary = target + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return CodeFor(errno, resolved);
  struct stat st;
  // mkstemp makes the file with mode 0600, so an earlier file's permission bits are carried over,
  // and a new file gets 0644.
  mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  int error = 0;
  // fsync comes before the rename so that a crash cannot leave the name on data not yet written
  // out. The || stops at the first failure, and its errno is kept even if close fails too.
  if (fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return WindowsCodeFromErrno(error);
  }
  // "/a/b.txt" gives "/a/". Without a slash rfind gives npos, adding 1 wraps to 0, and the empty
  // result is opened as ".".
  std::string directory = target.substr(0, target.rfind('/') + 1);
  int dir_fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir_fd >= 0) {
    fsync(dir_fd);  // the rename itself reaches the disk
    close(dir_fd);
  }
  return 0;
}

std::unique_ptr<CacheFetcher> PosixPlatform::OpenCacheFetcher(const std::string& directory) {
  ResolvedPath resolved = ResolvePath(text_, directory);
  struct stat st;
  if (resolved.path.empty() || stat(resolved.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return nullptr;
  }
  return MakeCacheFetcher(std::move(resolved.path));
}

namespace {

// The running program's path as the file system has it.
// M6: never cut: the buffer grows until the whole path fits.
std::string ExecutableOnDisk() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    // readlink cuts silently and adds no terminator, so a full buffer may hold a cut path: one of
    // 300 bytes fills 256, then fits in 512.
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The user's configuration folder, as the XDG base directories name it.
std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.config";
}

}  // namespace

std::string PosixPlatform::ExecutablePath() const {
  std::string text;
  text_.DiskNameToText(ExecutableOnDisk(), &text);
  return text;
}

std::string PosixPlatform::UserCacheFolder() const {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return OwnFolderIn(cache);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return OwnFolderIn(std::string(home) + "/.cache");
}

std::string PosixPlatform::UserSettingsFolder() const {
  std::string config = ConfigHome();
  if (config.empty()) return {};
  return OwnFolderIn(config);
}

std::string PosixPlatform::OwnFolderIn(const std::string& parent) const {
  std::string folder = parent + "/lumwick";
  // Results are ignored because mkdir also fails on a folder that exists; the check below decides.
  // Each call makes one level, so the parent goes first.
  mkdir(parent.c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  if (!IsDirectory(folder)) return {};
  std::string text;
  text_.DiskNameToText(folder, &text);
  return text;
}

}  // namespace lumwick::posix
