#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace lumwick::posix {

class IcuText;

using DirectoryId = std::pair<dev_t, ino_t>;

struct DirectoryIdHash {
  std::size_t operator()(const DirectoryId& id) const {
    return std::hash<ino_t>()(id.second) ^ (std::hash<dev_t>()(id.first) << 1);
  }
};
using DirectoryIds = std::unordered_set<DirectoryId, DirectoryIdHash>;

// Leaves the bytes it makes room for as they are: a listing block is written by the kernel,
// and zeroing 32 KiB before every read of a small directory would cost more than the read.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) {}
  template <typename U>
  void construct(U* place) {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};
using ListingBlock = std::vector<char, UninitializedAllocator<char>>;

// What all the listings of one walk share.
struct WalkState {
  // The directories open on the way down from where the walk began, for spotting link
  // loops: each directory is in it for as long as it is open.
  DirectoryIds path;
  // Every directory walked so far: none is walked twice.
  DirectoryIds walked;
  // The real path of the directory where the walk began, with a final "/".
  std::string root;
  // The last chart's first read, which asks for bytes in memory only, was refused: the next
  // chart's first read asks the page cache beforehand whether its bytes are there.
  bool last_read_refused = false;
};

// Renames the entry `from` of the directory `fd` to `to` without ever replacing an entry;
// returns 0 or an errno value. Where the file system has no such rename (ntfs-3g), the new
// name is linked and the old one unlinked: cut off between the two, the file keeps both
// names, which the next rename of it finishes.
int RenameNoReplace(int fd, const std::string& from, const std::string& to);
// That second way on its own, on any file system.
int RenameByLink(int fd, const std::string& from, const std::string& to);

class PosixDirectory : public Directory {
 public:
  // Takes ownership of `fd`, an open directory. Null when it cannot be listed.
  static std::unique_ptr<PosixDirectory> Open(const IcuText& text, int fd);
  ~PosixDirectory() override;

  bool Next(DirEntry* entry) override;
  std::unique_ptr<Directory> OpenSubdirectory(const DirEntry& entry) override;
  SubdirectoryResult EnterSubdirectory(const DirEntry& entry) override;
  OpenResult OpenFile(const DirEntry& entry) override;
  RenameResult Rename(DirEntry* entry, const std::string& new_name, NameClash clash) override;
  NameHolders HoldersOf(const DirEntry& entry, const std::string& new_name) override;
  std::optional<FileIdentity> IdentityOf(const DirEntry& entry) override;

 private:
  PosixDirectory(const IcuText& text, int fd, std::shared_ptr<WalkState> walk, DirectoryId id);
  std::string DiskTarget(const DirEntry& entry, const std::string& new_name) const;
  // Reads the next block of the listing from the kernel; false at its end or on a failure.
  bool Fill();
  // Calls `name` with every name the directory holds on disk.
  template <typename NameFn>
  void ForEachDiskName(NameFn&& name);
  // The names the directory holds on disk by their folded form, read once and kept up to
  // date by the renames made through it.
  std::unordered_map<std::u16string, std::vector<std::string>>& NamesByFold();
  // Keeps NamesByFold() true when the name `from` goes, and `to` (unless empty) comes.
  void NameMoved(const std::string& from, const std::string& to);
  // Whether `name` is a second name of the file the entry `key` names (same device and
  // inode, a file of more than one name), which can go without losing the file.
  bool IsSecondName(const std::string& key, std::string_view name) const;
  // A name other than `target` but folded as it that is a second name of the entry's file;
  // empty if none.
  std::string SecondNameFoldedAs(const std::string& key, const std::string& target);
  // Finishes a rename cut off between its link and its unlink: removes the entry's name,
  // leaving the file under `second_name`.
  RenameResult FinishRename(DirEntry* entry, const std::string& second_name);
  // Gives the entry the name `disk_name` (its key) and what the run sees of it.
  void Name(DirEntry* entry, const std::string& disk_name) const;

  const IcuText& text_;
  int fd_;
  // The listing, read straight from the kernel, as the C library's own listing would read
  // it, block by block; `listed_` is how far it has been handed out.
  ListingBlock block_;
  std::size_t listed_ = 0;
  int blocks_ = 0;
  bool ended_ = false;
  std::shared_ptr<WalkState> walk_;
  DirectoryId id_;
  // See NamesByFold(): read at the first rename or question about one.
  std::unordered_map<std::u16string, std::vector<std::string>> names_by_fold_;
  bool names_loaded_ = false;
};

}  // namespace lumwick::posix
