#include "run/walk.h"

#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "run/errors.h"
#include "run/file_ext.h"
#include "run/play_level.h"
#include "run/read_ahead.h"
#include "run/run_record.h"

namespace lumwick {

namespace {

constexpr std::string_view kChartExt = ".bms";
constexpr std::string_view kDisabledExt = ".$$$";

// One directory on the walk's path: its open listing, the length of its path as the run
// builds it (the first part of the walk's one path buffer), and the names that the walk
// itself gave entries there (a renamed entry may be listed again under its new name, and
// must not be handled twice).
struct Frame {
  std::unique_ptr<Directory> directory;
  std::size_t path_size;
  std::unordered_set<std::string> created;
};

class Walk {
 public:
  Walk(Platform& platform, RunRecord& tally, RenameListener* listener)
      : platform_(platform), code_page_(platform.code_page()), tally_(tally), listener_(listener) {}

  void Run(const std::string& top) {
    std::unique_ptr<Directory> directory = platform_.OpenDirectory(top);
    if (!directory) return;
    ReadAhead read_ahead(platform_, top);
    read_ahead_ = &read_ahead;
    path_ = top;
    stack_.push_back(Frame{std::move(directory), path_.size(), {}});
    DirEntry entry;
    while (!stack_.empty()) {
      if (!stack_.back().directory->Next(&entry)) {
        stack_.pop_back();
        continue;
      }
      HandleEntry(entry);
    }
  }

 private:
  void HandleEntry(DirEntry& entry) {
    Frame& frame = stack_.back();
    // Back to this directory's path: one buffer serves every level, so a deep walk holds
    // its path once rather than once per level.
    path_.resize(frame.path_size);
    if (frame.created.count(entry.key) != 0) return;
    std::string name = platform_.Lowercase(entry.name);
    if (name == "." || name == "..") return;
    if (entry.kind == EntryKind::kDirectory) {
      // A directory is only walked, whatever its name.
      std::unique_ptr<Directory> sub = frame.directory->OpenSubdirectory(entry);
      if (!sub) return;
      path_ += '\\';
      path_ += name;
      stack_.push_back(Frame{std::move(sub), path_.size(), {}});
      read_ahead_->DirectoryEntered();
      return;
    }
    if (entry.kind != EntryKind::kFile) return;
    if (ExtensionOf(code_page_, name) == kDisabledExt) {
      std::string restored = ReplaceExtension(code_page_, name, kChartExt);
      // A chart that cannot be restored is left as it is.
      if (!Rename(frame, entry, name, restored)) return;
      name = std::move(restored);
    }
    if (ExtensionOf(code_page_, name) == kChartExt) HandleChart(frame, entry, name);
  }

  void HandleChart(Frame& frame, DirEntry& entry, const std::string& name) {
    std::string path = path_ + '\\' + name;
    OpenResult open = frame.directory->OpenFile(entry);
    if (!open.file) throw IoError(platform_, open.error);
    bool waited = false;
    int32_t level = ReadChartLevel(platform_, *open.file, &waited);
    open.file.reset();
    read_ahead_->ChartRead(waited);
    if (level < 0 || level >= kLevelCount) return;
    ++tally_.seen[level];
    bool cleared = tally_.InClearList(path);
    if (cleared) ++tally_.cleared[level];
    if ((cleared && level <= tally_.easy_level) || (!cleared && level >= tally_.hard_level)) {
      if (Rename(frame, entry, name, ReplaceExtension(code_page_, name, kDisabledExt))) {
        ++tally_.disabled[level];
      }
    }
  }

  bool Rename(Frame& frame, DirEntry& entry, const std::string& name, const std::string& new_name) {
    RenameResult result = frame.directory->Rename(&entry, new_name);
    if (result.renamed) {
      frame.created.insert(entry.key);
    } else if (listener_) {
      listener_->RenameRefused(path_ + '\\' + name, path_ + '\\' + new_name, result.reason);
    }
    return result.renamed;
  }

  Platform& platform_;
  const CodePage& code_page_;
  RunRecord& tally_;
  RenameListener* listener_;
  ReadAhead* read_ahead_ = nullptr;  // fetches into the cache what comes next; changes nothing
  std::vector<Frame> stack_;
  std::string path_;  // the path of the directory being handled, and beyond it deeper ones
};

}  // namespace

void WalkGameTree(Platform& platform, const std::string& directory, RunRecord& tally,
                  RenameListener* listener) {
  Walk(platform, tally, listener).Run(directory);
}

}  // namespace lumwick
