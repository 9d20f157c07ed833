#include "run/dry_run.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumwick {

namespace {

class DryRunDirectory : public ForwardingDirectory {
 public:
  explicit DryRunDirectory(std::unique_ptr<Directory> inner)
      : ForwardingDirectory(std::move(inner)) {}

  SubdirectoryResult EnterSubdirectory(const DirEntry& entry,
                                       const SubdirectoryCheck& check) override {
    SubdirectoryResult sub = inner_->EnterSubdirectory(entry, check);
    if (sub.directory) {
      sub.directory = std::make_unique<DryRunDirectory>(std::move(sub.directory));
    }
    return sub;
  }

  RenameResult Rename(DirEntry* entry, const std::string& target, NameClash clash) override {
    const bool exact = clash == NameClash::kExactName;
    NameHolders holders = inner_->HoldersOf(*entry, target);
    // Entries on disk that hold the name, unless this listing has already moved them away.
    std::vector<const std::string*> holding;
    for (const std::string& key : holders.letter_case_aside) {
      if (renamed_.count(key) == 0) holding.push_back(&key);
    }
    // M13: one that is the entry's own file under a second name is what a rename cut off between
    // its link and its unlink leaves, and the run finishes that rename by removing the old
    // name: the very name, or else the only holder. Another entry that holds the name as the
    // rename counts it still refuses it.
    auto same_file = [&](const std::string& key) {
      return std::find(holders.same_file.begin(), holders.same_file.end(), key) !=
             holders.same_file.end();
    };
    auto very_name = std::find_if(holding.begin(), holding.end(),
                                  [&](const std::string* key) { return *key == holders.target; });
    const std::string* own_file = nullptr;
    if (very_name != holding.end() && same_file(**very_name)) {
      own_file = *very_name;
    } else if (holding.size() == 1 && same_file(*holding.front())) {
      own_file = holding.front();
    }
    if (exact ? own_file == nullptr && very_name != holding.end()
              : !holding.empty() && (own_file == nullptr || holding.size() > 1)) {
      return Taken(exact);
    }
    // Names this listing has given entries, this one's own aside.
    std::string compare_key = std::move(holders.target_fold);
    auto self = renamed_.find(entry->key);
    const std::string& wanted = exact ? holders.target : compare_key;
    const bool own = self != renamed_.end() &&
                     (exact ? self->second.target_key : self->second.compare_key) == wanted;
    const auto& given = exact ? given_targets_ : given_compare_keys_;
    if (auto found = given.find(wanted); found != given.end() && found->second - own > 0) {
      return Taken(exact);
    }
    if (self != renamed_.end()) {
      --given_targets_[self->second.target_key];
      --given_compare_keys_[self->second.compare_key];
    }
    if (own_file != nullptr) {
      // The entry goes on under its second name, as after the real run's unlink: the walk
      // then knows that name as one it made, and questions about the entry find it there.
      Given given{*own_file, compare_key};
      ++given_targets_[given.target_key];
      ++given_compare_keys_[given.compare_key];
      renamed_[entry->key] = given;
      entry->key = given.target_key;
      renamed_[entry->key] = std::move(given);
      return {true, {}};
    }
    ++given_targets_[holders.target];
    ++given_compare_keys_[compare_key];
    renamed_[entry->key] = {std::move(holders.target), std::move(compare_key)};
    return {true, {}};
  }

 private:
  static RenameResult Taken(bool exact) {
    return {false, exact ? kReasonNameTaken : kReasonNameTakenLetterCaseAside};
  }

  // The name an entry would have now: its key on disk, and its comparison key.
  struct Given {
    std::string target_key;
    std::string compare_key;
  };

  std::unordered_map<std::string, Given> renamed_;  // by the entry's key on disk
  // How many entries of this listing have been given each name, by key and by comparison key.
  std::unordered_map<std::string, int> given_targets_;
  std::unordered_map<std::string, int> given_compare_keys_;
};

}  // namespace

std::unique_ptr<Directory> DryRunPlatform::OpenDirectory(const std::string& path) {
  std::unique_ptr<Directory> directory = inner_.OpenDirectory(path);
  if (!directory) return nullptr;
  return std::make_unique<DryRunDirectory>(std::move(directory));
}

int DryRunPlatform::WriteWholeFile(const std::string&, std::string_view) {
  return kErrorAccessDenied;
}

}  // namespace lumwick
