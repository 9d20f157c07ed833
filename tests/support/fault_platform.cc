/*
 * Puts layers around a file system's directories and files that consult a shared Faults before,
 * and sometimes after, passing calls on. OpenDirectory wraps the top directory, EnterSubdirectory
 * wraps what it opens below, and OpenFile wraps a file when a read fault is set, so the faults
 * follow a walk downwards. The layers hold the Faults by reference: hooks changed in the middle of
 * a walk take effect, and the Faults must outlive whatever was opened. A hook that refuses or
 * fails a call does so before the inner object is asked.
 */
#include "support/fault_platform.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <random>
#include <utility>

namespace lumwick::testing {

namespace {

class FaultFile : public InputFile {
 public:
  FaultFile(std::unique_ptr<InputFile> inner, DirEntry entry, const Faults& faults)
      : inner_(std::move(inner)), entry_(std::move(entry)), faults_(faults) {}
  ReadResult Read(char* buffer, std::size_t size) override {
    if (faults_.read_error) {
      // The index counts calls from 0, failed ones included. A failed call does not read from
      // inner_, so a later read goes on from the same place.
      if (int error = faults_.read_error(entry_, reads_++); error != 0) return {0, error};
    }
    return inner_->Read(buffer, size);
  }

 private:
  std::unique_ptr<InputFile> inner_;
  DirEntry entry_;
  const Faults& faults_;
  int reads_ = 0;
};

// A directory's facts, its file system's kind as the faults tell it.
class FaultFacts : public DirectoryFacts {
 public:
  FaultFacts(const DirectoryFacts& inner, const Faults& faults) : inner_(inner), faults_(faults) {}
  std::optional<DirectoryIdentity> Identity() const override { return inner_.Identity(); }
  std::string RealPath() const override { return inner_.RealPath(); }
  bool PathLiesIn(const std::string& path, const std::string& directory) const override {
    return inner_.PathLiesIn(path, directory);
  }
  std::string FileSystemType() const override {
    std::string type = inner_.FileSystemType();
    return faults_.file_system_type ? faults_.file_system_type(type) : type;
  }

 private:
  const DirectoryFacts& inner_;
  const Faults& faults_;
};

class FaultDirectory : public ForwardingDirectory {
 public:
  // The facts come from the inherited inner_, because the parameter has been moved from by then.
  // As a base class member, inner_ also outlives facts_, which keeps a reference into it.
  FaultDirectory(std::unique_ptr<Directory> inner, std::string name, const Faults& faults)
      : ForwardingDirectory(std::move(inner)),
        name_(std::move(name)),
        faults_(faults),
        facts_(inner_->Facts(), faults) {}

  const DirectoryFacts& Facts() const override { return facts_; }

  bool Next(DirEntry* entry) override {
    // listed_ counts the entries already handed out: with break_listing_after at 2, two calls
    // succeed and the third returns false, while 0 gives an empty listing.
    if (faults_.break_listing_after >= 0 && listed_ >= faults_.break_listing_after) return false;
    if (faults_.break_listing && faults_.break_listing(name_, listed_)) return false;
    // Reordering waits for the first call that gets this far. ordered_ stays set even when it has
    // been emptied, so Order() runs only once.
    if (faults_.order.kind != ListingOrder::Kind::kAsListed && !ordered_) Order();
    // In a reordered listing, renamed entries come again once ordered_ runs out; in an as-listed
    // one, they come before inner_ is asked for its next entry.
    if (ordered_ && !ordered_->empty()) {
      *entry = std::move(ordered_->front());
      ordered_->pop_front();
    } else if (!relisted_.empty()) {
      *entry = relisted_.front();
      relisted_.pop_front();
    } else if (ordered_) {
      // Order() has already read inner_ to its end, so nothing is left to ask it for.
      return false;
    } else {
      do {
        if (!inner_->Next(entry)) return false;
      } while (faults_.hide_dots && (entry->name == "." || entry->name == ".."));
    }
    ++listed_;
    if (faults_.listed) faults_.listed(*entry);
    return true;
  }

  SubdirectoryResult EnterSubdirectory(const DirEntry& entry,
                                       const SubdirectoryCheck& check) override {
    if ((faults_.refuse_listing && faults_.refuse_listing(entry.name)) ||
        (faults_.refuse_subdirectory && faults_.refuse_subdirectory(entry))) {
      return {nullptr, kErrorAccessDenied};
    }
    if (faults_.subdirectory_error) {
      if (int error = faults_.subdirectory_error(entry); error != 0) return {nullptr, error};
    }
    SubdirectoryResult sub = inner_->EnterSubdirectory(entry, check);
    // The child is known by its entry name, not by a path, so break_listing gets only that name
    // below the top.
    if (sub.directory) sub.directory = WrapDirectory(std::move(sub.directory), entry.name, faults_);
    return sub;
  }

  OpenResult OpenFile(const DirEntry& entry) override {
    // Comes before the open itself, so that inner_ meets the file as the hook has left it.
    if (faults_.before_open) faults_.before_open(entry);
    if (faults_.open_error) {
      if (int error = faults_.open_error(entry); error != 0) return {nullptr, error};
    }
    OpenResult open = inner_->OpenFile(entry);
    // Whether to wrap is settled at opening: a read_error set later does not reach a file that was
    // opened without one.
    if (open.file && faults_.read_error) {
      open.file = std::make_unique<FaultFile>(std::move(open.file), entry, faults_);
    }
    return open;
  }

  RenameResult Rename(DirEntry* entry, const std::string& new_name) override {
    return Renamed(entry, new_name, [&] { return inner_->Rename(entry, new_name); });
  }
  // The end of a rename cut off midway is a rename to the run.
  RenameResult RemoveName(DirEntry* entry, const std::string& second_name) override {
    return Renamed(entry, second_name, [&] { return inner_->RemoveName(entry, second_name); });
  }

 private:
  // Both kinds of rename pass through here. refuse_rename gets the entry as it was before the
  // change; the renamed hook and relisted_ get it as rename() left it, and only after a success. A
  // relisted entry goes through Next like the others, so it counts in listed_ and reaches the
  // listed hook again.
  template <typename RenameFn>
  RenameResult Renamed(DirEntry* entry, const std::string& new_name, RenameFn&& rename) {
    if (faults_.refuse_rename) {
      if (std::string reason = faults_.refuse_rename(*entry, new_name); !reason.empty()) {
        return {false, reason};
      }
    }
    RenameResult result = rename();
    if (result.renamed && faults_.renamed) faults_.renamed(*entry);
    if (result.renamed && faults_.relist_renamed) relisted_.push_back(*entry);
    return result;
  }

  // Reads the whole listing and puts it in the order the faults ask for.
  void Order() {
    std::vector<DirEntry> entries;
    for (DirEntry entry; inner_->Next(&entry);) {
      if (!(faults_.hide_dots && (entry.name == "." || entry.name == ".."))) {
        entries.push_back(entry);
      }
    }
    if (faults_.order.kind == ListingOrder::Kind::kReversed) {
      std::reverse(entries.begin(), entries.end());
    } else {
      // From the names alone, by a shuffle of the test's own (the standard library's may
      // differ between libraries).
      std::sort(entries.begin(), entries.end(),
                [](const DirEntry& a, const DirEntry& b) { return a.key < b.key; });
      // The sort has removed the file system's own order. Each step then swaps the last unsettled
      // slot with one at or below it: with 3 entries, slot 2 trades with 0, 1 or 2, then slot 1
      // with 0 or 1. The C++ standard fixes the numbers mt19937 gives for a seed, so the result
      // repeats everywhere.
      std::mt19937 random(faults_.order.seed);
      for (std::size_t i = entries.size(); i > 1; --i)
        std::swap(entries[i - 1], entries[random() % i]);
    }
    ordered_.emplace(std::make_move_iterator(entries.begin()),
                     std::make_move_iterator(entries.end()));
  }

  std::string name_;
  const Faults& faults_;
  std::optional<std::deque<DirEntry>> ordered_;  // the listing, where it is not as listed
  FaultFacts facts_;
  std::deque<DirEntry> relisted_;
  int listed_ = 0;
};

}  // namespace

std::string ListingOrder::Name() const {
  switch (kind) {
    case Kind::kAsListed:
      return "as listed";
    case Kind::kReversed:
      return "reversed";
    case Kind::kShuffled:
      break;
  }
  return "shuffled by seed " + std::to_string(seed);
}

std::vector<ListingOrder> TestOrders() {
  // Only kShuffled reads the seed, so the first two carry a plain 0.
  return {{ListingOrder::Kind::kAsListed, 0},
          {ListingOrder::Kind::kReversed, 0},
          {ListingOrder::Kind::kShuffled, 1},
          {ListingOrder::Kind::kShuffled, 2},
          {ListingOrder::Kind::kShuffled, 3}};
}

// `inner` must not be null, since the constructor asks it for its facts at once; both callers here
// check that first.
std::unique_ptr<Directory> WrapDirectory(std::unique_ptr<Directory> inner, std::string name,
                                         const Faults& faults) {
  return std::make_unique<FaultDirectory>(std::move(inner), std::move(name), faults);
}

std::unique_ptr<Directory> FaultFileSystem::OpenDirectory(const std::string& path) {
  // A refused path looks to the caller just like one for which inner_ gives null.
  if (faults_.refuse_listing && faults_.refuse_listing(path)) return nullptr;
  std::unique_ptr<Directory> directory = inner_.OpenDirectory(path);
  return directory ? WrapDirectory(std::move(directory), path, faults_) : nullptr;
}

FileBytes FaultFileSystem::ReadWholeFile(const std::string& path) {
  // Applies whatever the path is.
  if (faults_.read_whole_file_error != 0) return {{}, faults_.read_whole_file_error};
  return inner_.ReadWholeFile(path);
}

}  // namespace lumwick::testing
