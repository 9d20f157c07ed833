/*
 * Wraps the directories and files of a real platform so that an Injector is asked before a
 * listing, open, read or rename reaches them. A wrapped directory wraps in turn each subdirectory
 * and file it hands out, so one Injector, shared by reference, follows the run down the whole tree
 * and must outlive every wrapper. An injected failure returns before the matching inner call is
 * made; all other calls are passed on.
 */
#include "faults/injecting_platform.h"

namespace lumwick::faults {

namespace {

class InjectingFile : public InputFile {
 public:
  InjectingFile(std::unique_ptr<InputFile> inner, DirEntry entry, Injector& injector)
      : inner_(std::move(inner)), entry_(std::move(entry)), injector_(injector) {}
  ReadResult Read(char* buffer, std::size_t size) override {
    // Counts from 0 for each opened file, so index 1 is the second read; a failed read counts too.
    if (int error = injector_.ReadError(entry_, reads_++); error != 0) return {0, error};
    return inner_->Read(buffer, size);
  }

 private:
  std::unique_ptr<InputFile> inner_;
  DirEntry entry_;
  Injector& injector_;
  int reads_ = 0;
};

class InjectingDirectory : public Directory {
 public:
  InjectingDirectory(std::unique_ptr<Directory> inner, std::string name, Injector& injector)
      : inner_(std::move(inner)), name_(std::move(name)), injector_(injector) {}

  bool Next(DirEntry* entry) override {
    // Asked before the inner listing advances: index 6 means six entries were handed out. The
    // caller sees an ordinary end of listing.
    if (injector_.BreakListing(name_, index_)) return false;
    if (!inner_->Next(entry)) return false;
    ++index_;
    injector_.Listed(*entry);
    return true;
  }

  const DirectoryFacts& Facts() const override { return inner_->Facts(); }

  SubdirectoryResult EnterSubdirectory(const DirEntry& entry,
                                       const SubdirectoryCheck& check) override {
    // Matched by listed name alone, so directories of that name at any depth are refused.
    if (injector_.RefuseListing(entry.name)) return {nullptr, kErrorAccessDenied};
    SubdirectoryResult sub = inner_->EnterSubdirectory(entry, check);
    // Without this wrapping, faults would stop at the first level.
    if (sub.directory) {
      sub.directory =
          std::make_unique<InjectingDirectory>(std::move(sub.directory), entry.name, injector_);
    }
    return sub;
  }

  OpenResult OpenFile(const DirEntry& entry) override {
    // Runs before the real open, so a hook that deletes the file makes that open fail by itself.
    injector_.BeforeOpen(entry);
    if (int error = injector_.OpenError(entry); error != 0) return {nullptr, error};
    OpenResult open = inner_->OpenFile(entry);
    if (open.file)
      open.file = std::make_unique<InjectingFile>(std::move(open.file), entry, injector_);
    return open;
  }

  RenameResult Rename(DirEntry* entry, const std::string& new_name, NameClash clash) override {
    // A refusal leaves the caller's entry unmodified.
    if (std::string reason = injector_.RefuseRename(*entry, new_name); !reason.empty()) {
      return {false, reason};
    }
    return inner_->Rename(entry, new_name, clash);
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
  std::string name_;
  Injector& injector_;
  int index_ = 0;
};

}  // namespace

std::unique_ptr<Directory> InjectingPlatform::OpenDirectory(const std::string& path) {
  if (injector_.RefuseListing(path)) return nullptr;
  std::unique_ptr<Directory> directory = inner_.OpenDirectory(path);
  if (!directory) return nullptr;
  return std::make_unique<InjectingDirectory>(std::move(directory), path, injector_);
}

}  // namespace lumwick::faults
