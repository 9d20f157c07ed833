#include "run/name_index.h"

#include <algorithm>

namespace lumwick {

NameIndex::ByFold::iterator NameIndex::Held(std::string_view fold, std::string_view key) {
  auto [from, to] = by_fold_.equal_range(fold);
  auto held = std::find_if(from, to, [&](const auto& name) { return name.second == key; });
  return held == to ? by_fold_.end() : held;
}

NameHolders NameIndex::HoldersOf(Directory& directory, const DirEntry& entry,
                                 const std::string& target) {
  if (!loaded_) {
    loaded_ = true;
    directory.ForEachName(
        [&](std::string_view key) { by_fold_.emplace(directory.NameFold(key), key); });
  }
  NameHolders holders;
  holders.target = target;
  const std::string fold = directory.NameFold(target);
  auto [from, to] = by_fold_.equal_range(std::string_view(fold));
  const std::string& own = NameOf(entry);
  for (auto held = from; held != to; ++held) {
    const std::string name(held->second);
    if (name == own || !directory.SameName(name, target)) continue;
    holders.letter_case_aside.push_back(name);
    if (name == target) holders.exact.push_back(name);
    // The entry's own name is no second name of it, and asks the system nothing (a hidden
    // chart's own name holds the name it would be hidden under again); a name given only in
    // thought is no name on disk, and no second name of anything.
    if (name != entry.key && directory.IsSecondName(entry, name)) holders.same_file.push_back(name);
  }
  return holders;
}

const std::string& NameIndex::NameOf(const DirEntry& entry) const {
  auto found = renamed_in_thought_.find(entry.key);
  return found == renamed_in_thought_.end() ? entry.key : found->second;
}

void NameIndex::Renamed(const Directory& directory, const DirEntry& entry, const std::string& from,
                        const std::string& to) {
  if (loaded_) {
    if (auto old = Held(directory.NameFold(from), from); old != by_fold_.end()) {
      by_fold_.erase(old);
    }
    const std::string fold = directory.NameFold(to);
    if (Held(fold, to) == by_fold_.end()) by_fold_.emplace(fold, to);
  }
  if (entry.key == to) {
    renamed_in_thought_.erase(entry.key);
  } else {
    renamed_in_thought_[entry.key] = to;
  }
}

void NameIndex::Removed(const Directory& directory, const std::string& key) {
  if (auto held = Held(directory.NameFold(key), key); held != by_fold_.end()) {
    by_fold_.erase(held);
  }
  removed_.insert(key);
}

}  // namespace lumwick
