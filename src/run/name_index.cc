#include "run/name_index.h"

#include <algorithm>

namespace lumwick {

void NameIndex::Load(Directory& directory) {
  loaded_ = true;
  directory.ForEachName(
      [&](const std::string& key) { names_by_fold_[directory.NameFold(key)].push_back(key); });
}

NameHolders NameIndex::HoldersOf(Directory& directory, const DirEntry& entry,
                                 const std::string& target) {
  if (!loaded_) Load(directory);
  NameHolders holders;
  holders.target = target;
  auto found = names_by_fold_.find(directory.NameFold(target));
  if (found == names_by_fold_.end()) return holders;
  for (const std::string& name : found->second) {
    if (!directory.SameName(name, target)) continue;
    holders.letter_case_aside.push_back(name);
    if (name == target) holders.exact.push_back(name);
    // A name given only in thought is no name on disk, and no second name of anything.
    if (directory.IsSecondName(entry, name)) holders.same_file.push_back(name);
  }
  return holders;
}

const std::string& NameIndex::NameOf(const DirEntry& entry) const {
  auto found = renamed_in_thought_.find(entry.key);
  return found == renamed_in_thought_.end() ? entry.key : found->second;
}

void NameIndex::Renamed(const Directory& directory, const DirEntry& entry, const std::string& from,
                        const std::string& to) {
  if (auto old = names_by_fold_.find(directory.NameFold(from)); old != names_by_fold_.end()) {
    std::erase(old->second, from);
    if (old->second.empty()) names_by_fold_.erase(old);
  }
  std::vector<std::string>& held = names_by_fold_[directory.NameFold(to)];
  if (std::find(held.begin(), held.end(), to) == held.end()) held.push_back(to);
  if (entry.key == to) {
    renamed_in_thought_.erase(entry.key);
  } else {
    renamed_in_thought_[entry.key] = to;
  }
}

}  // namespace lumwick
