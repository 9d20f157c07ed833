#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace lumwick::posix {

class IcuText;

// The directories open on the way down from where the walk began (device and inode), for
// spotting link loops: each directory is in it for as long as it is open.
using WalkPath = std::set<std::pair<dev_t, ino_t>>;

class PosixDirectory : public Directory {
 public:
  // Takes ownership of `fd`, an open directory. Null when it cannot be listed.
  static std::unique_ptr<PosixDirectory> Open(const IcuText& text, int fd);
  ~PosixDirectory() override;

  bool Next(DirEntry* entry) override;
  std::unique_ptr<Directory> OpenSubdirectory(const DirEntry& entry) override;
  OpenResult OpenFile(const DirEntry& entry) override;
  RenameResult Rename(DirEntry* entry, const std::string& new_name) override;
  NameHolders HoldersOf(const DirEntry& entry, const std::string& new_name) override;

 private:
  PosixDirectory(const IcuText& text, DIR* dir, std::shared_ptr<WalkPath> walk_path,
                 WalkPath::value_type id);
  std::string DiskTarget(const DirEntry& entry, const std::string& new_name) const;
  // Calls `name` with every name the directory holds on disk, straight from the kernel.
  template <typename NameFn>
  void ForEachDiskName(NameFn&& name) const;
  void LoadFoldedNames();

  const IcuText& text_;
  DIR* dir_;
  int fd_;
  std::shared_ptr<WalkPath> walk_path_;
  WalkPath::value_type id_;
  // How many entries fold to each name; read on the first rename, kept up to date after.
  std::unordered_map<std::u16string, int> folded_names_;
  bool folded_loaded_ = false;
  // The names on disk by their folded form, read on the first question of a run that renames
  // nothing (so it stays true for the whole listing).
  std::unordered_map<std::u16string, std::vector<std::string>> names_by_fold_;
  bool names_loaded_ = false;
};

}  // namespace lumwick::posix
