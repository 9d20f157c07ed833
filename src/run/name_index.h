#pragma once

#include <cstdint>
#include <functional>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"

namespace lumwick {

// What renaming an entry to a name would meet: the key it would get, and the keys of the
// other entries of the directory that hold that name now (the entry's own name is never among
// them: a change of its letter case alone meets no one but itself).
struct NameHolders {
  std::string target;
  std::vector<std::string> exact;              // hold exactly that name
  std::vector<std::string> letter_case_aside;  // hold it, letter case aside (`exact` included)
  // Those of `letter_case_aside` that are the entry's own file under a second name.
  std::vector<std::string> same_file;
};

// The names one directory holds, by their fold: read from the directory at the first question,
// before any rename there, and then kept by the renames the run makes through it. In a dry run
// those renames are made in thought and the disk keeps its names, so the index is then what
// the names would be: the entry keeps its key on disk, and the index knows the name it would
// have.
class NameIndex {
 public:
  // Its names are kept in `pool`: a directory's names are many small pieces, made and let go
  // of at once.
  explicit NameIndex(std::pmr::memory_resource* pool = std::pmr::get_default_resource())
      : fold_hashes_seen_(pool), bytes_(pool), names_(pool), slots_(pool) {}

  NameHolders HoldersOf(Directory& directory, const DirEntry& entry, const std::string& target);
  // Whether no entry but `entry` may hold `target`, in any letter case: true only where
  // HoldersOf would find no holders, which it then needs not be asked for.
  bool NoOtherHolds(Directory& directory, const DirEntry& entry, const std::string& target);
  // The name the entry has now, as far as the run's renames go.
  const std::string& NameOf(const DirEntry& entry) const;
  // The entry, which had the name `from`, has the name `to` now (`entry` as the rename left
  // it).
  void Renamed(const Directory& directory, const DirEntry& entry, const std::string& from,
               const std::string& to);
  // The name `key` is gone from the directory (an empty leftover of a rename, removed).
  void Removed(const Directory& directory, const std::string& key);
  // Whether the run removed the name `key`: the listing may still show it.
  bool WasRemoved(const std::string& key) const {
    return !removed_.empty() && removed_.count(key) != 0;
  }

 private:
  // The names, each by the hash of its fold, in a table of open addressing: a folder's names
  // are many, and only those of the fold asked for are ever compared, so none is kept as its
  // fold. Names of another fold that share its hash are told apart by their folds when they
  // are met.
  struct Name {
    std::size_t hash;
    uint32_t at;    // where its bytes begin in bytes_
    uint32_t size;  // kGone once the name is gone
  };
  static constexpr uint32_t kGone = UINT32_MAX;
  std::string_view KeyAt(std::size_t place) const {
    return std::string_view(bytes_).substr(names_[place].at, names_[place].size);
  }
  // Keeps `key`, under the hash of its fold.
  void Add(std::size_t hash, std::string_view key);
  // Calls `held` with the place in names_ of each name of that hash, in the order they came.
  template <typename HeldFn>
  void ForEachOfHash(std::size_t hash, HeldFn&& held) const {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
      const Name& name = names_[slots_[slot] - 1];
      if (name.hash == hash && name.size != kGone) held(slots_[slot] - 1);
    }
  }
  // Reads the directory's names, at the first question that needs them.
  void Load(Directory& directory);
  // Before that, the first question of NoOtherHolds reads only which hashes the folds of the
  // directory's names have, in a filter of kFilterBits bits, no name kept: a question of a
  // hash that no name has is answered by it. Every rename of the run there asks HoldersOf
  // first, so the names read later are still those of the first question.
  static constexpr std::size_t kFilterBits = 4096;
  static std::size_t FilterBit(std::size_t hash) { return (hash >> 40) % kFilterBits; }
  bool Seen(std::size_t hash) const {
    const std::size_t bit = FilterBit(hash);
    return (fold_hashes_seen_[bit / 64] >> (bit % 64) & 1) != 0;
  }
  // The place in names_ of `key`, held under the hash of its fold; none when it is not held.
  std::optional<std::size_t> PlaceOf(std::size_t hash, std::string_view key) const;

  bool loaded_ = false;                          // read at the first question that needs the names
  std::pmr::vector<uint64_t> fold_hashes_seen_;  // the filter; empty until it is read
  std::pmr::string bytes_;                       // the names' bytes, one after another
  std::pmr::vector<Name> names_;
  std::pmr::vector<uint32_t> slots_;  // places in names_ plus one; 0 for an empty slot
  // By the key on disk of an entry renamed only in thought: the name it would have.
  std::unordered_map<std::string, std::string> renamed_in_thought_;
  std::unordered_set<std::string> removed_;
};

}  // namespace lumwick
