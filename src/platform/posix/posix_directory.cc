#include "platform/posix/posix_directory.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/error_codes.h"
#include "platform/posix/icu_text.h"

namespace lumwick::posix {

namespace {

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  ReadResult Read(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t n = read(fd_, buffer, size);
      if (n >= 0) return {static_cast<std::size_t>(n), 0};
      if (errno != EINTR) return {0, WindowsCodeFromErrno(errno)};
    }
  }

 private:
  int fd_;
};

EntryKind KindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

// The disk name with its extension (what follows the last dot) replaced by that of
// `new_name`.
std::string WithExtensionOf(const std::string& disk_name, const std::string& new_name) {
  std::size_t dot = disk_name.rfind('.');
  std::size_t new_dot = new_name.rfind('.');
  std::string extension = new_dot == std::string::npos ? "" : new_name.substr(new_dot);
  return (dot == std::string::npos ? disk_name : disk_name.substr(0, dot)) + extension;
}

// Renames without ever replacing an entry; returns 0 or an errno value.
int RenameNoReplace(int fd, const std::string& from, const std::string& to) {
  if (renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // The file system cannot rename without replacing: a hard link cannot replace either.
  if (linkat(fd, from.c_str(), fd, to.c_str(), 0) == 0) {
    if (unlinkat(fd, from.c_str(), 0) == 0) return 0;
    int error = errno;
    unlinkat(fd, to.c_str(), 0);
    return error;
  }
  return errno;
}

}  // namespace

std::unique_ptr<PosixDirectory> PosixDirectory::Open(const IcuText& text, int fd,
                                                     std::shared_ptr<const WalkNode> parent) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return nullptr;
  }
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return nullptr;
  }
  auto node = std::make_shared<const WalkNode>(WalkNode{st.st_dev, st.st_ino, std::move(parent)});
  return std::unique_ptr<PosixDirectory>(new PosixDirectory(text, dir, std::move(node)));
}

PosixDirectory::PosixDirectory(const IcuText& text, DIR* dir, std::shared_ptr<const WalkNode> node)
    : text_(text), dir_(dir), fd_(dirfd(dir)), node_(std::move(node)) {}

PosixDirectory::~PosixDirectory() { closedir(dir_); }

bool PosixDirectory::Next(DirEntry* entry) {
  errno = 0;
  dirent* d = readdir(dir_);
  if (d == nullptr) return false;
  entry->key = d->d_name;
  entry->flags = static_cast<int>(text_.DiskNameToText(entry->key, &entry->name));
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
      break;
    }
    default:
      entry->kind = EntryKind::kOther;
      break;
  }
  return true;
}

bool PosixDirectory::OnWalkPath(dev_t device, ino_t inode) const {
  for (const WalkNode* node = node_.get(); node != nullptr; node = node->parent.get()) {
    if (node->device == device && node->inode == inode) return true;
  }
  return false;
}

std::unique_ptr<Directory> PosixDirectory::OpenSubdirectory(const DirEntry& entry) {
  int fd = openat(fd_, entry.key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || OnWalkPath(st.st_dev, st.st_ino)) {
    close(fd);
    return nullptr;
  }
  return Open(text_, fd, node_);
}

OpenResult PosixDirectory::OpenFile(const DirEntry& entry) {
  // Non-blocking, so that a FIFO put in a chart's place cannot hang the run.
  int fd = openat(fd_, entry.key.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {nullptr, WindowsCodeFromErrno(errno)};
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return {nullptr, 5};  // as Windows answers an attempt to open a directory
  }
  return {std::make_unique<PosixInputFile>(fd), 0};
}

std::string PosixDirectory::DiskTarget(const DirEntry& entry, const std::string& new_name) const {
  switch (static_cast<NameForm>(entry.flags)) {
    case NameForm::kRaw:
      return new_name;
    case NameForm::kLossy:
      // The code page cannot hold this name: never write its substitution characters.
      return WithExtensionOf(LowerUtf8(entry.key), new_name);
    case NameForm::kExact:
      break;
  }
  return text_.TextToDiskName(new_name);
}

void PosixDirectory::LoadFoldedNames() {
  folded_loaded_ = true;
  int fd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  while (dirent* d = readdir(dir)) ++folded_names_[FoldDiskName(d->d_name)];
  closedir(dir);
}

RenameResult PosixDirectory::Rename(DirEntry* entry, const std::string& new_name) {
  std::string target = DiskTarget(*entry, new_name);
  if (!folded_loaded_) LoadFoldedNames();
  std::u16string folded_target = FoldDiskName(target);
  auto taken = folded_names_.find(folded_target);
  if (taken != folded_names_.end() && taken->second > 0) {
    return {false, "an entry of that name already exists (letter case aside)"};
  }
  if (int error = RenameNoReplace(fd_, entry->key, target); error != 0) {
    return {false, error == EEXIST ? "an entry of that name already exists"
                                   : std::string(std::strerror(error))};
  }
  auto old = folded_names_.find(FoldDiskName(entry->key));
  if (old != folded_names_.end() && old->second > 0) --old->second;
  ++folded_names_[folded_target];
  entry->key = target;
  entry->name = new_name;
  entry->flags = static_cast<int>(text_.DiskNameToText(target, &entry->name));
  return {true, {}};
}

}  // namespace lumwick::posix
