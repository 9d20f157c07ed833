#include "support/fault_platform.h"

#include <deque>

namespace lumwick::testing {

namespace {

class FaultDirectory : public Directory {
 public:
  FaultDirectory(std::unique_ptr<Directory> inner, const Faults& faults)
      : inner_(std::move(inner)), faults_(faults) {}

  bool Next(DirEntry* entry) override {
    if (faults_.break_listing_after >= 0 && listed_ >= faults_.break_listing_after) return false;
    if (!relisted_.empty()) {
      *entry = relisted_.front();
      relisted_.pop_front();
    } else {
      do {
        if (!inner_->Next(entry)) return false;
      } while (faults_.hide_dots && (entry->name == "." || entry->name == ".."));
    }
    ++listed_;
    return true;
  }

  const DirectoryFacts& Facts() const override { return inner_->Facts(); }

  SubdirectoryResult EnterSubdirectory(const DirEntry& entry,
                                       const SubdirectoryCheck& check) override {
    if (faults_.refuse_subdirectory && faults_.refuse_subdirectory(entry)) {
      return {nullptr, kErrorAccessDenied};
    }
    if (faults_.subdirectory_error) {
      if (int error = faults_.subdirectory_error(entry); error != 0) return {nullptr, error};
    }
    SubdirectoryResult sub = inner_->EnterSubdirectory(entry, check);
    if (sub.directory) sub.directory = WrapDirectory(std::move(sub.directory), faults_);
    return sub;
  }

  OpenResult OpenFile(const DirEntry& entry) override {
    if (faults_.before_open) faults_.before_open(entry);
    if (faults_.open_error) {
      if (int error = faults_.open_error(entry); error != 0) return {nullptr, error};
    }
    return inner_->OpenFile(entry);
  }

  RenameResult Rename(DirEntry* entry, const std::string& new_name, NameClash clash) override {
    if (faults_.refuse_rename && faults_.refuse_rename(*entry, new_name)) {
      return {false, "refused by the test"};
    }
    RenameResult result = inner_->Rename(entry, new_name, clash);
    if (result.renamed && faults_.relist_renamed) relisted_.push_back(*entry);
    return result;
  }

  NameHolders HoldersOf(const DirEntry& entry, const std::string& target) override {
    return inner_->HoldersOf(entry, target);
  }
  std::string KeyFor(std::string_view text, NameForm form) const override {
    return inner_->KeyFor(text, form);
  }
  std::string LowercaseKey(const std::string& key) const override {
    return inner_->LowercaseKey(key);
  }
  std::size_t ExtensionAt(const std::string& key) const override {
    return inner_->ExtensionAt(key);
  }
  std::optional<FileIdentity> IdentityOf(const DirEntry& entry) override {
    return inner_->IdentityOf(entry);
  }

 private:
  std::unique_ptr<Directory> inner_;
  const Faults& faults_;
  std::deque<DirEntry> relisted_;
  int listed_ = 0;
};

}  // namespace

std::unique_ptr<Directory> WrapDirectory(std::unique_ptr<Directory> inner, const Faults& faults) {
  return std::make_unique<FaultDirectory>(std::move(inner), faults);
}

std::unique_ptr<Directory> FaultPlatform::OpenDirectory(const std::string& path) {
  std::unique_ptr<Directory> directory = inner_.OpenDirectory(path);
  return directory ? WrapDirectory(std::move(directory), faults_) : nullptr;
}

FileBytes FaultPlatform::ReadWholeFile(const std::string& path) {
  if (faults_.read_whole_file_error != 0) return {{}, faults_.read_whole_file_error};
  return inner_.ReadWholeFile(path);
}

}  // namespace lumwick::testing
