#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace lumwick::posix {

class IcuText;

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

// What the reads of one walk share.
struct ReadState {
  // The last chart's first read, which asks for bytes in memory only, was refused: the next
  // chart's first read asks the page cache beforehand whether its bytes are there.
  bool last_read_refused = false;
};

// What the system tells of an open directory.
class OpenDirectoryFacts : public DirectoryFacts {
 public:
  // Takes the identity now; `fd` stays the caller's, and open while the facts are asked.
  explicit OpenDirectoryFacts(int fd);
  std::optional<DirectoryIdentity> Identity() const override { return identity_; }
  std::string RealPath() const override;
  bool PathLiesIn(const std::string& path, const std::string& directory) const override;
  std::string FileSystemType() const override;

 private:
  int fd_;
  std::optional<DirectoryIdentity> identity_;
};

// Renames the entry `from` of the directory `fd` to `to` without ever replacing an entry;
// returns 0 or an errno value. `case_only`: the two names differ in letter case alone.
// Where the file system has no such rename, the new name is linked and the old one unlinked
// (ntfs-3g): cut off between the two, the file keeps both names, which the next rename of it
// finishes. Where it has no hard links either (FAT and exFAT through FUSE), the rename is
// made by reservation.
int RenameNoReplace(int fd, const std::string& from, const std::string& to, bool case_only);
// That second way on its own, on any file system.
int RenameByLink(int fd, const std::string& from, const std::string& to);
// The third: `to` is created, exclusively, as an empty file, and `from` renamed onto it, the
// only entry the rename can replace; the empty file is removed again if the rename fails. Cut
// off between the two, `to` is left as an empty file beside `from`, which a later run removes
// (see IsEmptyFile). A case-only rename whose new name the file system takes for the entry's
// own (it ignores letter case) is made as it stands.
int RenameByReservation(int fd, const std::string& from, const std::string& to, bool case_only);
// A case-only rename made as it stands, on a file system that takes the new name for the
// entry's own: 0, an errno value, or kLetterCaseKept where the listing still shows the old
// letter case.
int RenameCaseOnly(int fd, const std::string& from, const std::string& to);
inline constexpr int kLetterCaseKept = -1;

class PosixDirectory : public Directory {
 public:
  // Takes ownership of `fd`, an open directory. Null when it cannot be listed.
  static std::unique_ptr<PosixDirectory> Open(const IcuText& text, int fd);
  ~PosixDirectory() override;

  bool Next(DirEntry* entry) override;
  const DirectoryFacts& Facts() const override { return facts_; }
  SubdirectoryResult EnterSubdirectory(const DirEntry& entry,
                                       const SubdirectoryCheck& check) override;
  OpenResult OpenFile(const DirEntry& entry) override;
  RenameResult Rename(DirEntry* entry, const std::string& target) override;
  RenameResult RemoveName(DirEntry* entry, const std::string& second_name) override;
  void ForEachName(const std::function<void(std::string_view key)>& name) override;
  std::string NameFold(std::string_view key) const override;
  std::size_t NameFoldHash(std::string_view key) const override;
  bool IsSecondName(const DirEntry& entry, const std::string& key) override;
  std::string RealNameOf(const std::string& key) const override;
  std::string TextOf(const std::string& key) const override;
  bool IsEmptyFile(const std::string& key) override;
  RenameResult RemoveEmptyFile(const std::string& key) override;
  std::string KeyFor(std::string_view text, NameForm form) const override;
  std::string LowercaseKey(const std::string& key) const override;
  std::size_t ExtensionAt(const std::string& key) const override;
  std::optional<FileIdentity> IdentityOf(const DirEntry& entry) override;

 private:
  PosixDirectory(const IcuText& text, int fd, std::shared_ptr<ReadState> reads);
  // Reads the next block of the listing from the kernel; false at its end or on a failure.
  bool Fill();
  // Gives the entry the name `disk_name` (its key) and what the run sees of it.
  void Name(DirEntry* entry, std::string_view disk_name) const;

  const IcuText& text_;
  int fd_;
  // The listing, read straight from the kernel, as the C library's own listing would read
  // it, block by block; `listed_` is how far it has been handed out.
  ListingBlock block_;
  std::size_t listed_ = 0;
  int blocks_ = 0;
  bool ended_ = false;
  std::shared_ptr<ReadState> reads_;
  OpenDirectoryFacts facts_;
};

}  // namespace lumwick::posix
