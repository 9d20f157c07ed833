#include "platform/posix/posix_directory.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/ascii_words.h"
#include "platform/posix/error_codes.h"
#include "platform/posix/file_system_type.h"
#include "platform/posix/icu_text.h"

namespace lumwick::posix {

namespace {

bool IsRegularFile(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the file's first page is in the page cache, ready to be read.
bool FirstPageInMemory(int fd) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, page, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return false;
  unsigned char resident = 0;
  bool in_memory = mincore(map, page, &resident) == 0 && (resident & 1) != 0;
  munmap(map, page);
  return in_memory;
}

class PosixInputFile : public InputFile {
 public:
  // `checked`: the file is known to be a regular file. `reads`: those of the walk it was
  // opened by.
  PosixInputFile(int fd, bool checked, std::shared_ptr<ReadState> reads)
      : fd_(fd), checked_(checked), reads_(std::move(reads)) {}
  ~PosixInputFile() override { close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  // A file listed as a regular file is checked again only when more than its first block
  // is wanted, or when it ends or fails: a device or FIFO put in its place since the listing
  // then fails with code 5, as its open would have, and never feeds the reader for ever. A
  // chart whose level line lies in its first block costs no extra system call.
  ReadResult Read(char* buffer, std::size_t size) override {
    if (!checked_ && reads_made_ > 0 && !Check()) return {0, kErrorAccessDenied};
    bool waited = false;
    if (reads_made_++ == 0) {
      // The first read asks only for what is in memory already, so that the run learns
      // whether the cache is cold and fetching ahead would pay; anything else but bytes (a
      // file system that cannot say, an error, the end) is left to the plain read. A refusal
      // alone is no proof: a warm cache refuses now and then too, some in a row, while the
      // system is busy with a file. Nor is the time the plain read then takes: a virtual
      // disk backed by its host's memory answers in tens of microseconds. So after a refusal
      // the next chart asks the page cache first, before its own read has set anything going,
      // and that chart has waited when its bytes were not there and its read was refused.
      const bool absent = reads_->last_read_refused && !FirstPageInMemory(fd_);
      struct iovec block = {buffer, size};
      ssize_t n = preadv2(fd_, &block, 1, -1, RWF_NOWAIT);
      reads_->last_read_refused = n < 0 && errno == EAGAIN;
      if (n > 0) return {static_cast<std::size_t>(n), 0};
      waited = absent && reads_->last_read_refused;
    }
    for (;;) {
      ssize_t n = read(fd_, buffer, size);
      if (n > 0) return {static_cast<std::size_t>(n), 0, waited};
      if (n < 0 && errno == EINTR) continue;
      int error = n < 0 ? errno : 0;
      if (!checked_ && !Check()) return {0, kErrorAccessDenied, waited};
      return {0, error == 0 ? 0 : WindowsCodeFromErrno(error), waited};
    }
  }

 private:
  bool Check() {
    checked_ = true;
    regular_ = IsRegularFile(fd_);
    return regular_;
  }

  int fd_;
  bool checked_;
  bool regular_ = true;
  int reads_made_ = 0;
  std::shared_ptr<ReadState> reads_;
};

EntryKind KindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

constexpr std::size_t kListingBlock = 32768;

// The real path of an open directory, or empty when it cannot be told.
std::string RealPathOf(int fd) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = readlink(link.c_str(), path.data(), path.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Hands a name of a listing on, "." and ".." aside.
void Offer(const char* name, const std::function<void(std::string_view key)>& to) {
  const std::string_view listed = name;
  if (listed != "." && listed != "..") to(listed);
}

}  // namespace

int RenameByLink(int fd, const std::string& from, const std::string& to) {
  if (linkat(fd, from.c_str(), fd, to.c_str(), 0) != 0) return errno;
  if (unlinkat(fd, from.c_str(), 0) == 0) return 0;
  int error = errno;
  unlinkat(fd, to.c_str(), 0);
  return error;
}

namespace {

// Whether the directory `fd` lists an entry of exactly the name `name`.
bool ListsName(int fd, const std::string& name) {
  int listing = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return true;  // where it cannot be told, the name counts as held
  alignas(dirent64) char buffer[32768];
  bool found = false;
  for (ssize_t n; !found && (n = getdents64(listing, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; !found && at < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
      found = name == d->d_name;
      at += d->d_reclen;
    }
  }
  close(listing);
  return found;
}

// Whether `name` is an empty regular file of one name, the very file `reserved` if given.
bool IsEmptyFileAt(int fd, const std::string& name, const struct stat* reserved = nullptr) {
  struct stat st;
  return fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         st.st_size == 0 && st.st_nlink <= 1 &&
         (reserved == nullptr || (st.st_dev == reserved->st_dev && st.st_ino == reserved->st_ino));
}

}  // namespace

int RenameCaseOnly(int fd, const std::string& from, const std::string& to) {
  if (renameat(fd, from.c_str(), fd, to.c_str()) != 0) return errno;
  // A file system that takes both names for one dentry renames nothing, and says it did.
  return ListsName(fd, to) ? 0 : kLetterCaseKept;
}

int RenameByReservation(int fd, const std::string& from, const std::string& to, bool case_only) {
  int reservation =
      openat(fd, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (reservation < 0) {
    const int error = errno;
    // M13: on a file system blind to letter case the new name of a case-only rename is the
    // entry's own, which no listing shows beside it under that name: the rename is made as it
    // stands, and can only change the letter case.
    if (error == EEXIST && case_only && !ListsName(fd, to)) return RenameCaseOnly(fd, from, to);
    return error;
  }
  struct stat reserved;
  const bool known = fstat(reservation, &reserved) == 0;
  close(reservation);
  if (renameat(fd, from.c_str(), fd, to.c_str()) == 0) return 0;
  const int error = errno;
  // The reservation goes, unless something else holds the name by now.
  if (known && IsEmptyFileAt(fd, to, &reserved)) unlinkat(fd, to.c_str(), 0);
  return error;
}

int RenameNoReplace(int fd, const std::string& from, const std::string& to, bool case_only) {
  if (renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int refused = errno;
  // M13: on a file system blind to letter case (FAT and exFAT through FUSE) the new name of a
  // case-only rename is the entry's own, which no listing shows beside it under that name.
  if (refused == EEXIST && case_only && !ListsName(fd, to)) return RenameCaseOnly(fd, from, to);
  if (refused != EINVAL && refused != ENOSYS && refused != ENOTSUP) return refused;
  // The file system cannot rename without replacing: a hard link cannot replace either.
  const int error = RenameByLink(fd, from, to);
  if (error != EPERM && error != ENOTSUP && error != ENOSYS && error != EMLINK) return error;
  // Nor has it hard links (FAT, exFAT through FUSE): the new name is reserved first.
  return RenameByReservation(fd, from, to, case_only);
}

OpenDirectoryFacts::OpenDirectoryFacts(int fd) : fd_(fd) {
  struct stat st;
  if (fstat(fd, &st) == 0) {
    identity_ =
        DirectoryIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }
}

std::string OpenDirectoryFacts::FileSystemType() const { return FileSystemTypeOf(fd_); }

std::string OpenDirectoryFacts::RealPath() const {
  std::string path = RealPathOf(fd_);
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

bool OpenDirectoryFacts::PathLiesIn(const std::string& path, const std::string& directory) const {
  return path.compare(0, directory.size(), directory) == 0;
}

std::unique_ptr<PosixDirectory> PosixDirectory::Open(const IcuText& text, int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<PosixDirectory>(
      new PosixDirectory(text, fd, std::make_shared<ReadState>()));
}

PosixDirectory::PosixDirectory(const IcuText& text, int fd, std::shared_ptr<ReadState> reads)
    : text_(text), fd_(fd), reads_(std::move(reads)), facts_(fd) {}

PosixDirectory::~PosixDirectory() { close(fd_); }

bool PosixDirectory::Fill() {
  if (ended_) return false;
  // The C library's block size: the same blocks, so the same view of a directory that
  // changes while it is listed.
  block_.resize(kListingBlock);
  ssize_t n;
  do {
    n = getdents64(fd_, block_.data(), block_.size());
  } while (n < 0 && errno == EINTR);
  block_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  listed_ = 0;
  ++blocks_;
  ended_ = n <= 0;
  return !ended_;
}

bool PosixDirectory::Next(DirEntry* entry) {
  if (listed_ >= block_.size() && !Fill()) return false;
  const auto* d = reinterpret_cast<const dirent64*>(block_.data() + listed_);
  listed_ += d->d_reclen;
  entry->is_link = false;
  Name(entry, d->d_name);
  switch (d->d_type) {
    case DT_DIR:
      entry->kind = EntryKind::kDirectory;
      break;
    case DT_REG:
      entry->kind = EntryKind::kFile;
      break;
    case DT_LNK:
    case DT_UNKNOWN: {
      // Links count as what they point to; a dangling one as neither file nor directory.
      struct stat st;
      entry->kind = fstatat(fd_, d->d_name, &st, 0) == 0 ? KindOf(st) : EntryKind::kOther;
      if (d->d_type == DT_LNK ||
          (fstatat(fd_, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))) {
        entry->is_link = true;
      }
      break;
    }
    default:
      entry->kind = EntryKind::kOther;
      break;
  }
  return true;
}

SubdirectoryResult PosixDirectory::EnterSubdirectory(const DirEntry& entry,
                                                     const SubdirectoryCheck& check) {
  int fd = openat(fd_, entry.key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {nullptr, WindowsCodeFromErrno(errno)};
  // The listing is the descriptor the facts come from: nothing is read before the check.
  std::unique_ptr<PosixDirectory> sub(new PosixDirectory(text_, fd, reads_));
  if (!check(sub->Facts())) return {nullptr, 0};
  return {std::move(sub), 0};
}

OpenResult PosixDirectory::OpenFile(const DirEntry& entry) {
  // Non-blocking, so that a FIFO put in a chart's place cannot hang the run.
  int fd = openat(fd_, entry.key.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {nullptr, WindowsCodeFromErrno(errno)};
  // An entry the listing showed as a regular file is trusted until its reads say otherwise.
  bool listed_as_file = entry.kind == EntryKind::kFile;
  if (!listed_as_file && !IsRegularFile(fd)) {
    close(fd);
    return {nullptr, kErrorAccessDenied};  // as Windows answers an attempt to open a directory
  }
  return {std::make_unique<PosixInputFile>(fd, !listed_as_file, reads_), 0};
}

std::string PosixDirectory::KeyFor(std::string_view text, NameForm form) const {
  if (form == NameForm::kRaw || form == NameForm::kNotText) return std::string(text);
  return text_.TextToDiskName(text);
}

std::string PosixDirectory::LowercaseKey(const std::string& key) const { return LowerUtf8(key); }

std::size_t PosixDirectory::ExtensionAt(const std::string& key) const {
  std::size_t dot = key.rfind('.');
  return dot == std::string::npos ? key.size() : dot;
}

void PosixDirectory::ForEachName(const std::function<void(std::string_view key)>& name) {
  if (blocks_ == 1) {
    // Everything listed so far is still at hand (in a small directory, all of it): the
    // rest of the listing is read now, and the names come from the listing itself rather
    // than from a second one.
    std::size_t listed = listed_;
    ListingBlock rest;
    while (!ended_) {
      ListingBlock head;
      head.swap(block_);
      Fill();
      rest.insert(rest.end(), block_.begin(), block_.end());
      block_.swap(head);
    }
    blocks_ = 1;
    listed_ = listed;
    block_.insert(block_.end(), rest.begin(), rest.end());
    for (std::size_t at = 0; at < block_.size();) {
      const auto* d = reinterpret_cast<const dirent64*>(block_.data() + at);
      Offer(d->d_name, name);
      at += d->d_reclen;
    }
    return;
  }
  // A directory larger than a block, listed past its first: a second listing of its own,
  // which leaves the walk's where it stands.
  int fd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  alignas(dirent64) char buffer[32768];
  for (;;) {
    ssize_t n = getdents64(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
      Offer(d->d_name, name);
      at += d->d_reclen;
    }
  }
  close(fd);
}

std::string PosixDirectory::NameFold(std::string_view key) const { return text_.FoldDiskName(key); }

std::size_t PosixDirectory::NameFoldHash(std::string_view key) const {
  // A short name's fold is made here without taking memory for it.
  if (key.size() <= IcuText::kShortName) {
    char folded[3 * IcuText::kShortName];
    if (std::size_t size = IcuText::FoldBmpDiskName(key, folded); size != std::string_view::npos) {
      return HashOfBytes(std::string_view(folded, size));
    }
  }
  return HashOfBytes(NameFold(key));
}

std::string PosixDirectory::RealNameOf(const std::string& key) const {
  std::string text;
  return text_.DiskNameToText(key, &text) == NameForm::kLossy ? key : std::string();
}

std::string PosixDirectory::TextOf(const std::string& key) const {
  std::string text;
  text_.DiskNameToText(key, &text);
  return text;
}

bool PosixDirectory::IsSecondName(const DirEntry& entry, const std::string& name) {
  // A name that folds as the entry's own may be the very same entry on a file system that
  // ignores letter case: removing "the other" name would remove the file.
  if (text_.FoldDiskName(name) == text_.FoldDiskName(entry.key)) return false;
  struct stat own, other;
  return fstatat(fd_, entry.key.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstatat(fd_, name.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
         own.st_dev == other.st_dev && own.st_ino == other.st_ino && own.st_nlink > 1;
}

void PosixDirectory::Name(DirEntry* entry, std::string_view disk_name) const {
  entry->key.assign(disk_name);
  entry->form = text_.DiskNameToText(disk_name, &entry->name);
  if (entry->form == NameForm::kRaw && !text_.IsText(entry->name)) entry->form = NameForm::kNotText;
  if (entry->form == NameForm::kLossy) {
    entry->real_name = disk_name;
  } else {
    entry->real_name.clear();
  }
}

RenameResult PosixDirectory::RemoveName(DirEntry* entry, const std::string& second_name) {
  if (!IsSecondName(*entry, second_name)) return {false, kReasonNameTaken};
  if (unlinkat(fd_, entry->key.c_str(), 0) != 0) return {false, std::strerror(errno)};
  Name(entry, second_name);
  return {true, {}};
}

RenameResult PosixDirectory::Rename(DirEntry* entry, const std::string& target) {
  const bool case_only = text_.FoldDiskName(entry->key) == text_.FoldDiskName(target);
  if (int error = RenameNoReplace(fd_, entry->key, target, case_only); error != 0) {
    if (error == kLetterCaseKept) return {false, kReasonLetterCaseKept};
    return {false, error == EEXIST ? kReasonNameTaken : std::string(std::strerror(error))};
  }
  Name(entry, target);
  return {true, {}};
}

bool PosixDirectory::IsEmptyFile(const std::string& key) { return IsEmptyFileAt(fd_, key); }

RenameResult PosixDirectory::RemoveEmptyFile(const std::string& key) {
  if (!IsEmptyFileAt(fd_, key)) return {false, kReasonNotEmpty};
  if (unlinkat(fd_, key.c_str(), 0) != 0) return {false, std::strerror(errno)};
  return {true, {}};
}

std::optional<FileIdentity> PosixDirectory::IdentityOf(const DirEntry& entry) {
  struct stat st;
  if (fstatat(fd_, entry.key.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto nanoseconds = [](const struct timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  return FileIdentity{st.st_dev, st.st_ino, static_cast<uint64_t>(st.st_size),
                      nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

}  // namespace lumwick::posix
