#include "run/dry_run.h"

#include <utility>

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

  // The rename is made in thought, and the run's index of the directory's names keeps it: the
  // entry keeps its name on disk, so the walk goes on reading it by that name.
  RenameResult Rename(DirEntry*, const std::string&) override { return {true, {}}; }

  // The entry goes on under its second name, as after the real run's unlink: the walk then
  // knows that name as one it made, and reads the entry by it.
  RenameResult RemoveName(DirEntry* entry, const std::string& second_name) override {
    entry->key = second_name;
    return {true, {}};
  }

  // Removed in thought: the run's index of the names forgets it, and the walk passes it over.
  RenameResult RemoveEmptyFile(const std::string& key) override {
    if (!inner_->IsEmptyFile(key)) return {false, kReasonNotEmpty};
    return {true, {}};
  }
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
