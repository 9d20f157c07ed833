#pragma once

#include <functional>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "run/text_hash.h"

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
      : by_fold_(pool) {}

  NameHolders HoldersOf(Directory& directory, const DirEntry& entry, const std::string& target);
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
  using ByFold =
      std::pmr::unordered_multimap<std::pmr::string, std::pmr::string, TextHash, TextEqual>;
  // Where `key` is held under `fold`; the end when it is not.
  ByFold::iterator Held(std::string_view fold, std::string_view key);

  bool loaded_ = false;  // read at the first question
  ByFold by_fold_;
  // By the key on disk of an entry renamed only in thought: the name it would have.
  std::unordered_map<std::string, std::string> renamed_in_thought_;
  std::unordered_set<std::string> removed_;
};

}  // namespace lumwick
