#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace lumwick {

// Which directories one walk lists, decided from what the system tells of each: none twice,
// none on the path walked down to it, and none reached through a link into the directory
// where the walk began.
class WalkGuard {
 public:
  enum class Verdict {
    kEnter,
    kUnknown,         // the system cannot tell which directory it is
    kLoop,            // it lies on the path walked down to reach it
    kWalkedAlready,   // it was walked already in this walk
    kLinkIntoTheTop,  // a link to a directory inside the one where the walk began
  };

  // The walk begins at `top`, which counts as entered.
  explicit WalkGuard(const DirectoryFacts& top);

  // Whether the walk lists the subdirectory an entry names; changes nothing.
  Verdict Check(const DirEntry& entry, const DirectoryFacts& subdirectory) const;
  // The walk goes down into a directory it was allowed into (by its own facts, once open).
  void Enter(const DirectoryFacts& directory);
  // The walk is done with the directory it entered last.
  void Leave();

 private:
  // The directories walked, in a table of open addressing: a power of two of slots, at most
  // half of them taken, so that a search ends within a slot or two.
  struct Slot {
    DirectoryIdentity id;
    bool taken = false;
  };
  bool Walked(const DirectoryIdentity& id) const;
  void KeepWalked(const DirectoryIdentity& id);

  std::vector<std::optional<DirectoryIdentity>> path_;  // the directories open on the way down
  std::vector<Slot> walked_;
  std::size_t walked_count_ = 0;
  std::string top_;  // the real path where the walk began; empty when the system cannot say
};

}  // namespace lumwick
