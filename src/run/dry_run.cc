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

  // The holders on disk, but for those this listing has moved away, and the names it has
  // given entries, the entry's own aside.
  NameHolders HoldersOf(const DirEntry& entry, const std::string& target) override {
    NameHolders holders = inner_->HoldersOf(entry, target);
    auto moved_away = [this](const std::string& key) { return renamed_.count(key) > 0; };
    std::erase_if(holders.exact, moved_away);
    std::erase_if(holders.letter_case_aside, moved_away);
    std::erase_if(holders.same_file, moved_away);
    const Given* own = OwnName(entry);
    auto [from, to] = given_.equal_range(holders.target_fold);
    for (auto given = from; given != to; ++given) {
      if (own != nullptr && given->second == own->key) {
        own = nullptr;  // once: another entry may have been given the same name
        continue;
      }
      holders.letter_case_aside.push_back(given->second);
      if (given->second == holders.target) holders.exact.push_back(given->second);
    }
    last_asked_ = {holders.target, holders.target_fold};
    return holders;
  }

  RenameResult Rename(DirEntry* entry, const std::string& target) override {
    Give(*entry, {target, FoldOf(*entry, target)});
    return {true, {}};
  }

  // The entry goes on under its second name, as after the real run's unlink: the walk then
  // knows that name as one it made, and questions about the entry find it there.
  RenameResult RemoveName(DirEntry* entry, const std::string& second_name) override {
    Given given{second_name, FoldOf(*entry, second_name)};
    Give(*entry, given);
    entry->key = second_name;
    renamed_[entry->key] = std::move(given);
    return {true, {}};
  }

 private:
  // A name given in thought: its key, and its fold (NameHolders::target_fold).
  struct Given {
    std::string key;
    std::string fold;
  };

  const Given* OwnName(const DirEntry& entry) const {
    auto found = renamed_.find(entry.key);
    return found == renamed_.end() ? nullptr : &found->second;
  }

  // The fold of `target`, as the last question about it found it.
  std::string FoldOf(const DirEntry& entry, const std::string& target) {
    if (last_asked_.key == target) return last_asked_.fold;
    return inner_->HoldersOf(entry, target).target_fold;
  }

  // Gives the entry the name, in place of one it was given before.
  void Give(const DirEntry& entry, Given given) {
    if (const Given* before = OwnName(entry)) {
      auto [from, to] = given_.equal_range(before->fold);
      auto held = std::find_if(from, to, [&](const auto& g) { return g.second == before->key; });
      if (held != to) given_.erase(held);
    }
    given_.emplace(given.fold, given.key);
    renamed_[entry.key] = std::move(given);
  }

  // By the entry's key on disk: the name it has been given.
  std::unordered_map<std::string, Given> renamed_;
  // The names given, by their fold; a name given twice is here twice.
  std::unordered_multimap<std::string, std::string> given_;
  Given last_asked_;
};

}  // namespace

std::unique_ptr<Directory> DryRunFileSystem::OpenDirectory(const std::string& path) {
  std::unique_ptr<Directory> directory = inner_.OpenDirectory(path);
  if (!directory) return nullptr;
  return std::make_unique<DryRunDirectory>(std::move(directory));
}

int DryRunFileSystem::WriteWholeFile(const std::string&, std::string_view) {
  return kErrorAccessDenied;
}

}  // namespace lumwick
