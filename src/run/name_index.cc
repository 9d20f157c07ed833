#include "run/name_index.h"

#include <algorithm>

namespace lumwick {

void NameIndex::Add(std::size_t hash, std::string_view key) {
  names_.push_back({hash, static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(key.size())});
  bytes_ += key;
  // At most half full, so that a search ends within a slot or two; grown, the table takes
  // the names again in the order they came, gone ones left out.
  if (names_.size() * 2 > slots_.size()) {
    slots_.assign(std::max<std::size_t>(16, slots_.size() * 2), 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t place = 0; place < names_.size(); ++place) {
      if (names_[place].size == kGone) continue;
      std::size_t slot = names_[place].hash & mask;
      while (slots_[slot] != 0) slot = (slot + 1) & mask;
      slots_[slot] = static_cast<uint32_t>(place + 1);
    }
    return;
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = names_.back().hash & mask;
  while (slots_[slot] != 0) slot = (slot + 1) & mask;
  slots_[slot] = static_cast<uint32_t>(names_.size());
}

std::optional<std::size_t> NameIndex::PlaceOf(std::size_t hash, std::string_view key) const {
  // A name is held under one fold only: where it is found by the hash, the fold is its own.
  std::optional<std::size_t> found;
  ForEachOfHash(hash, [&](std::size_t place) {
    if (!found && KeyAt(place) == key) found = place;
  });
  return found;
}

void NameIndex::Load(Directory& directory) {
  if (loaded_) return;
  loaded_ = true;
  // Room for the names of most folders at once, so that few ever grow the table.
  names_.reserve(32);
  slots_.assign(64, 0);
  bytes_.reserve(32 * 24);
  directory.ForEachName([&](std::string_view key) { Add(directory.NameFoldHash(key), key); });
}

bool NameIndex::NoOtherHolds(Directory& directory, const DirEntry& entry,
                             const std::string& target) {
  const std::size_t hash = directory.NameFoldHash(target);
  if (!loaded_) {
    if (fold_hashes_seen_.empty()) {
      fold_hashes_seen_.assign(kFilterBits / 64, 0);
      directory.ForEachName([&](std::string_view key) {
        const std::size_t bit = FilterBit(directory.NameFoldHash(key));
        fold_hashes_seen_[bit / 64] |= uint64_t{1} << (bit % 64);
      });
    }
    if (!Seen(hash)) return true;
    Load(directory);
  }
  const std::string& own = NameOf(entry);
  bool other = false;
  ForEachOfHash(hash, [&](std::size_t place) { other |= KeyAt(place) != own; });
  return !other;
}

NameHolders NameIndex::HoldersOf(Directory& directory, const DirEntry& entry,
                                 const std::string& target) {
  Load(directory);
  NameHolders holders;
  holders.target = target;
  // The target's fold is made only where a name of its hash is met: most names are held by
  // no one else.
  std::optional<std::string> fold;
  const std::string& own = NameOf(entry);
  ForEachOfHash(directory.NameFoldHash(target), [&](std::size_t place) {
    const std::string name(KeyAt(place));
    if (name == own) return;
    if (!fold) fold = directory.NameFold(target);
    if (directory.NameFold(name) != *fold || !directory.SameName(name, target)) return;
    holders.letter_case_aside.push_back(name);
    if (name == target) holders.exact.push_back(name);
    // The entry's own name is no second name of it, and asks the system nothing (a hidden
    // chart's own name holds the name it would be hidden under again); a name given only in
    // thought is no name on disk, and no second name of anything.
    if (name != entry.key && directory.IsSecondName(entry, name)) holders.same_file.push_back(name);
  });
  return holders;
}

const std::string& NameIndex::NameOf(const DirEntry& entry) const {
  auto found = renamed_in_thought_.find(entry.key);
  return found == renamed_in_thought_.end() ? entry.key : found->second;
}

void NameIndex::Renamed(const Directory& directory, const DirEntry& entry, const std::string& from,
                        const std::string& to) {
  // Names not read yet are read from the disk when first wanted, as they are then.
  if (!loaded_) fold_hashes_seen_.clear();
  if (loaded_) {
    if (auto old = PlaceOf(directory.NameFoldHash(from), from)) names_[*old].size = kGone;
    const std::size_t hash = directory.NameFoldHash(to);
    if (!PlaceOf(hash, to)) Add(hash, to);
  }
  if (entry.key == to) {
    renamed_in_thought_.erase(entry.key);
  } else {
    renamed_in_thought_[entry.key] = to;
  }
}

void NameIndex::Removed(const Directory& directory, const std::string& key) {
  if (!loaded_) fold_hashes_seen_.clear();
  if (auto held = PlaceOf(directory.NameFoldHash(key), key)) names_[*held].size = kGone;
  removed_.insert(key);
}

}  // namespace lumwick
