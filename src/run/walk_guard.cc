#include "run/walk_guard.h"

#include <algorithm>

namespace lumwick {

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
  if (walked_.count(*id) != 0) return Verdict::kWalkedAlready;
  if (entry.is_link && !top_.empty()) {
    const std::string target = subdirectory.RealPath();
    if (!target.empty() && subdirectory.PathLiesIn(target, top_)) return Verdict::kLinkIntoTheTop;
  }
  return Verdict::kEnter;
}

void WalkGuard::Enter(const DirectoryFacts& directory) {
  std::optional<DirectoryIdentity> id = directory.Identity();
  if (id) walked_.insert(*id);
  path_.push_back(id);
}

void WalkGuard::Leave() {
  if (!path_.empty()) path_.pop_back();
}

}  // namespace lumwick
