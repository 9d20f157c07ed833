#include "run/walk_guard.h"

#include <algorithm>

namespace lumwick {

namespace {

std::size_t SlotOf(const DirectoryIdentity& id, std::size_t mask) {
  uint64_t hash = (id.file ^ (id.volume * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
  return static_cast<std::size_t>(hash ^ (hash >> 29)) & mask;
}

}  // namespace

bool WalkGuard::Walked(const DirectoryIdentity& id) const {
  if (walked_.empty()) return false;
  const std::size_t mask = walked_.size() - 1;
  for (std::size_t slot = SlotOf(id, mask); walked_[slot].taken; slot = (slot + 1) & mask) {
    if (walked_[slot].id == id) return true;
  }
  return false;
}

void WalkGuard::KeepWalked(const DirectoryIdentity& id) {
  if (Walked(id)) return;
  if (2 * (walked_count_ + 1) > walked_.size()) {
    std::vector<Slot> grown(std::max<std::size_t>(64, 2 * walked_.size()));
    const std::size_t mask = grown.size() - 1;
    for (const Slot& held : walked_) {
      if (!held.taken) continue;
      std::size_t slot = SlotOf(held.id, mask);
      while (grown[slot].taken) slot = (slot + 1) & mask;
      grown[slot] = held;
    }
    walked_.swap(grown);
  }
  const std::size_t mask = walked_.size() - 1;
  std::size_t slot = SlotOf(id, mask);
  while (walked_[slot].taken) slot = (slot + 1) & mask;
  walked_[slot] = {id, true};
  ++walked_count_;
}

WalkGuard::WalkGuard(const DirectoryFacts& top) : top_(top.RealPath()) { Enter(top); }

WalkGuard::Verdict WalkGuard::Check(const DirEntry& entry,
                                    const DirectoryFacts& subdirectory) const {
  const std::optional<DirectoryIdentity> id = subdirectory.Identity();
  if (!id) return Verdict::kUnknown;
  // M7: a link loop would otherwise recurse until the stack breaks.
  if (std::find(path_.begin(), path_.end(), id) != path_.end()) return Verdict::kLoop;
  // M10: each directory is walked at most once per run, and a link into the game directory
  // is not followed: the walk reaches its target under its own path, and a second visit would
  // count its charts twice and decide them by listing order. A link to a directory outside
  // is followed.
  if (Walked(*id)) return Verdict::kWalkedAlready;
  if (entry.is_link && !top_.empty()) {
    const std::string target = subdirectory.RealPath();
    if (!target.empty() && subdirectory.PathLiesIn(target, top_)) return Verdict::kLinkIntoTheTop;
  }
  return Verdict::kEnter;
}

void WalkGuard::Enter(const DirectoryFacts& directory) {
  std::optional<DirectoryIdentity> id = directory.Identity();
  if (id) KeepWalked(*id);
  path_.push_back(id);
}

void WalkGuard::Leave() {
  if (!path_.empty()) path_.pop_back();
}

}  // namespace lumwick
