#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/platform.h"

namespace lumwick::posix {

class IcuText;

// A directory on the way down from where the walk began, for spotting link loops.
struct WalkNode {
  dev_t device;
  ino_t inode;
  std::shared_ptr<const WalkNode> parent;
};

class PosixDirectory : public Directory {
 public:
  // Takes ownership of `fd`, an open directory. Null when it cannot be listed.
  static std::unique_ptr<PosixDirectory> Open(const IcuText& text, int fd,
                                              std::shared_ptr<const WalkNode> parent);
  ~PosixDirectory() override;

  bool Next(DirEntry* entry) override;
  std::unique_ptr<Directory> OpenSubdirectory(const DirEntry& entry) override;
  OpenResult OpenFile(const DirEntry& entry) override;
  RenameResult Rename(DirEntry* entry, const std::string& new_name) override;

 private:
  PosixDirectory(const IcuText& text, DIR* dir, std::shared_ptr<const WalkNode> node);
  bool OnWalkPath(dev_t device, ino_t inode) const;
  std::string DiskTarget(const DirEntry& entry, const std::string& new_name) const;
  void LoadFoldedNames();

  const IcuText& text_;
  DIR* dir_;
  int fd_;
  std::shared_ptr<const WalkNode> node_;
  // How many entries fold to each name; read on the first rename, kept up to date after.
  std::unordered_map<std::u16string, int> folded_names_;
  bool folded_loaded_ = false;
};

}  // namespace lumwick::posix
