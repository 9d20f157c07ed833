#include "run/walk.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "read_ahead/read_ahead.h"
#include "run/chart_decision.h"
#include "run/chart_header.h"
#include "run/errors.h"
#include "run/file_ext.h"
#include "run/file_system_trust.h"
#include "run/handled_names.h"
#include "run/header_encoding.h"
#include "run/leftover_reservation.h"
#include "run/play_level.h"
#include "run/rename_entry.h"
#include "run/rename_target.h"
#include "run/run_listener.h"
#include "run/run_record.h"
#include "run/text_for_people.h"
#include "run/walk_guard.h"

namespace lumwick {

namespace {

constexpr std::string_view kChartExt = ".bms";
constexpr std::string_view kDisabledExt = ".$$$";

// M14: whether a subdirectory that cannot be listed ends the run rather than being passed over.
// A folder the system will not list (no permission, gone since it was listed) is passed
// over; but when the program has run out of open files, the limit is its own, not the
// folder's, and passing it over would drop deep folders from the run without a word.
bool EndsTheRun(int listing_error) { return listing_error == kErrorTooManyOpenFiles; }

// One directory on the walk's path: its open listing, the lengths of its two paths (the first
// parts of the walk's path buffers), and the names under which the walk has handled a chart
// there, those it gave by renames included. A renamed entry may be listed again under its
// new name, and a rename that finishes one cut off between its two names (a file under both)
// lands on the other name, which may have been handled already: neither is handled twice.
struct Frame {
  // `room`: memory of the walk's own for the directory's pool to begin with, kRoom bytes.
  Frame(std::unique_ptr<Directory> listing, std::size_t path_end, std::size_t relative_end,
        std::byte* room)
      : directory(std::move(listing)),
        path_size(path_end),
        relative_size(relative_end),
        pool(std::make_unique<std::pmr::monotonic_buffer_resource>(room, kRoom)) {}

  // What most directories keep while they are listed, their charts' names and the tables of
  // them: room that the walk hands on from one directory to the next at the same depth, so
  // that a directory of a few dozen charts takes no memory of the system's.
  static constexpr std::size_t kRoom = 8192;

  std::unique_ptr<Directory> directory;
  std::size_t path_size;
  std::size_t relative_size;
  // What the walk keeps of a directory while it lists it is many small pieces, made and let
  // go of at once: from one pool of the directory's own, which grows as it must.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> pool;
  HandledNames handled{pool.get()};
  NameIndex names{pool.get()};  // the names the directory holds, as the walk's renames leave them
  std::optional<bool> tells_every_edit;  // Walk::TellsEveryEdit of the directory, once asked
};

class Walk {
 public:
  Walk(Platform& platform, const std::string& top, RunRecord& record, RunListener* listener)
      : platform_(platform),
        code_page_(platform.code_page()),
        top_(top),
        record_(record),
        listener_(listener),
        wants_titles_(listener && listener->WantsTitles()) {}

  void Run() {
    std::unique_ptr<Directory> directory = platform_.OpenDirectory(top_);
    if (!directory) return;
    WalkGuard guard(directory->Facts());
    guard_ = &guard;
    ReadAhead read_ahead(platform_, top_);
    read_ahead_ = &read_ahead;
    if (record_.level_cache && record_.level_cache->HasRecords() && TellsEveryEdit(*directory)) {
      read_ahead.KnowChartsByIdentity();
    }
    path_ = top_;
    stack_.emplace_back(std::move(directory), path_.size(), 0, RoomAtDepth(0));
    if (listener_) listener_->DirectoryEntered();
    DirEntry entry;
    while (!stack_.empty()) {
      if (!stack_.back().directory->Next(&entry)) {
        stack_.pop_back();
        guard_->Leave();
        continue;
      }
      HandleEntry(entry);
    }
  }

 private:
  void HandleEntry(DirEntry& entry) {
    read_ahead_->EntryListed();
    Frame& frame = stack_.back();
    // Back to this directory's paths: one buffer serves every level, so a deep walk holds
    // its path once rather than once per level.
    path_.resize(frame.path_size);
    relative_.resize(frame.relative_size);
    real_names_.resize(stack_.size() - 1);
    // M8: a name the walk gave in this listing is not handled again; nor one it removed.
    listed_hash_ = HandledNames::HashOf(entry.key);
    if (frame.handled.Holds(entry.key, listed_hash_) || frame.names.WasRemoved(entry.key)) return;
    // Lowered into the walk's one buffer for it: an entry's name costs no memory of its own.
    name_.clear();
    platform_.AppendLowercase(entry.name, &name_);
    // M2: every entry but these two is handled in full, the first listed included.
    if (name_ == "." || name_ == "..") return;
    // M3: a directory is only walked, whatever its name.
    if (entry.kind == EntryKind::kDirectory) {
      EnterDirectory(frame, entry, name_);
    } else if (entry.kind == EntryKind::kFile) {
      HandleFile(frame, entry, name_);
    }
  }

  // Walks into a directory the guard lets the walk enter; `name` lowercased.
  void EnterDirectory(Frame& frame, DirEntry& entry, const std::string& name) {
    SubdirectoryResult sub =
        frame.directory->EnterSubdirectory(entry, [&](const DirectoryFacts& facts) {
          return guard_->Check(entry, facts) == WalkGuard::Verdict::kEnter;
        });
    if (!sub.directory) {
      if (EndsTheRun(sub.error)) {
        IoError error(platform_, sub.error);
        error.set_path(PathOnDisk(frame, entry));
        throw error;
      }
      return;
    }
    path_ += '\\';
    path_ += name;
    if (!relative_.empty()) relative_ += '/';
    relative_ += entry.name;
    real_names_.push_back(entry.real_name);
    guard_->Enter(sub.directory->Facts());
    stack_.emplace_back(std::move(sub.directory), path_.size(), relative_.size(),
                        RoomAtDepth(stack_.size()));
    read_ahead_->DirectoryEntered();
    if (listener_) listener_->DirectoryEntered();
  }

  // A chart, enabled or disabled; any other file is passed over. `name` lowercased; a restore
  // gives it the restored name.
  void HandleFile(Frame& frame, DirEntry& entry, std::string& name) {
    std::string_view ext = ExtensionOf(code_page_, name);
    const bool was_disabled = ext == kDisabledExt;
    if (!was_disabled && ext != kChartExt) return;
    ChartEvent event;
    listed_key_ = entry.key;
    renamed_ = false;
    event.was_disabled = was_disabled;
    event.disabled_after = was_disabled;
    if (!relative_.empty()) relative_ += '/';
    relative_ += entry.name;  // the chart's name as listed, before any rename
    real_names_.push_back(entry.real_name);
    event.relative_path = relative_;
    event.real_names = real_names_;
    path_ += '\\';
    if (was_disabled && !Restore(frame, entry, name, event)) return;
    path_ += name;
    event.working_path = path_;
    HandleChart(frame, entry, name, event);
  }

  // A disabled chart's restore: true where it is then decided as the enabled chart `name`
  // (renamed to it); false where it has been dealt with otherwise.
  bool Restore(Frame& frame, DirEntry& entry, std::string& name, ChartEvent& event) {
    std::string restored = ReplaceExtension(code_page_, name, kChartExt);
    // An empty leftover of a rename cut off, where the chart would be restored, goes first:
    // a chart that is to stay hidden is then never shown on its account.
    if (record_.net_renames && !TellsEveryEdit(frame)) {
      Directory& directory = *frame.directory;
      RemoveLeftoverHolders(
          directory, frame.names, entry,
          frame.names.HoldersOf(directory, entry, RenameTarget(directory, entry, restored)).exact);
    }
    // M15: renamed only when its final state differs from the one it has. Where its restore
    // would be made, it is read where it lies and decided as if restored; renamed to be
    // shown, or, to stay hidden, at most from hidden to hidden.
    if (record_.net_renames && RestoreIsFree(frame, entry, restored)) {
      path_ += restored;
      event.working_path = path_;
      HandleChart(frame, entry, restored, event, /*restore_pending=*/true);
      return false;
    }
    // M11: a restore never replaces, but a name taken only in other letter case (a twin
    // that a disable refused to make) must not keep the chart hidden for good.
    bool handled_already = false;
    std::optional<RefusedRename> refused =
        Rename(frame, entry, restored, NameClash::kExactName, &handled_already);
    // The same file under its other name was decided already: its second name is gone now.
    if (handled_already) return false;
    if (refused && frame.names.WasRemoved(entry.key)) return false;  // an empty leftover, gone
    if (refused) {
      // M4: a chart that cannot be restored is left as it is.
      if (record_.match_every_chart) record_.InClearList(path_ + restored);
      path_ += name;
      event.working_path = path_;
      event.refused = &*refused;
      Tell(frame, entry, event);
      return false;
    }
    name = std::move(restored);
    event.disabled_after = false;
    return true;
  }

  // Whether restoring a disabled entry to `restored` would be made as a plain rename: no other
  // entry holds that very name (not even the entry's own file under a second name, whose
  // rename the restore would finish).
  bool RestoreIsFree(Frame& frame, const DirEntry& entry, const std::string& restored) {
    Directory& directory = *frame.directory;
    const std::string target = RenameTarget(directory, entry, restored);
    // As a rule no other entry holds it in any letter case, and it is free without more ado.
    if (frame.names.NoOtherHolds(directory, entry, target)) return true;
    NameHolders back = frame.names.HoldersOf(directory, entry, target);
    return JudgeName(back, NameClash::kExactName).kind == NameVerdict::Kind::kFree;
  }

  // M15: a hidden chart that is to stay hidden takes the lowercase hidden name the steps would
  // leave it under, by one rename from hidden to hidden; where another entry holds that name in
  // any letter case (a hidden case twin), it keeps its own. It is never shown on the way.
  // `restored`: the name a restore gives it.
  void StayHidden(Frame& frame, DirEntry& entry, const std::string& restored, ChartEvent& event) {
    Directory& directory = *frame.directory;
    const std::string hidden = ReplaceExtension(code_page_, restored, kDisabledExt);
    const std::string target = RenameTarget(directory, entry, hidden);
    if (target == frame.names.NameOf(entry)) return;
    NameHolders holders = frame.names.HoldersOf(directory, entry, target);
    if (JudgeName(holders, NameClash::kAnyLetterCase).kind == NameVerdict::Kind::kTaken) return;
    // Refused by the file system (a read-only medium), it is still hidden, as it was.
    refused_ = Rename(frame, entry, hidden, NameClash::kAnyLetterCase);
    if (refused_) event.refused = &*refused_;
  }

  // `restore_pending`: the chart is still disabled under its listed name, and `name` is the
  // name a restore gives it.
  void HandleChart(Frame& frame, DirEntry& entry, const std::string& name, ChartEvent& event,
                   bool restore_pending = false) {
    int32_t level = ReadLevel(frame, entry, &event.level_line);
    // An empty leftover of a rename cut off, beside the chart it was made for: gone.
    if (!LevelCounts(level) && !event.level_line && !restore_pending && !TellsEveryEdit(frame) &&
        RemoveLeftoverEntry(*frame.directory, frame.names, entry,
                            RenameTarget(*frame.directory, entry,
                                         ReplaceExtension(code_page_, name, kDisabledExt)))) {
      return;
    }
    event.level = level;
    event.lf_only_lines = header_.lf_only_level_line;
    // Decoded only for a listener that takes them: a run that lists nothing reads the texts
    // (for its cache) and no more.
    if (wants_titles_) {
      titles_ = DecodeHeaderTexts(platform_, header_);
      event.titles = &titles_;
    }
    if (LevelCounts(level)) {
      ++record_.seen[level];
      event.cleared = record_.InClearList(path_);
      if (event.cleared) ++record_.cleared[level];
    } else if (record_.match_every_chart) {
      record_.InClearList(path_);
    }
    event.rule = DecideChart(level, event.cleared, record_.easy_level, record_.hard_level);
    std::optional<RefusedRename> refused;
    if (restore_pending) {
      if (Disables(event.rule)) {
        StayHidden(frame, entry, name, event);
        ++record_.disabled[level];  // it is hidden, whatever its name
      } else {
        refused = Rename(frame, entry, name, NameClash::kExactName);
        if (refused) {
          event.refused = &*refused;  // it stays disabled, as it was
        } else {
          event.disabled_after = false;
        }
      }
    } else if (Disables(event.rule)) {
      // M16: `name` is the working name in its ".bms" form, which a restore gives it again.
      const std::string restore_name = RenameTarget(*frame.directory, entry, name);
      refused = Rename(frame, entry, ReplaceExtension(code_page_, name, kDisabledExt),
                       NameClash::kAnyLetterCase, nullptr, &restore_name);
      if (refused) {
        event.refused = &*refused;
      } else {
        ++record_.disabled[level];  // M5: only a rename that took place counts
        event.disabled_after = true;
      }
    }
    frame.handled.Add(entry.key, renamed_ ? HandledNames::HashOf(entry.key) : listed_hash_);
    Tell(frame, entry, event);
  }

  // The level, with the chart's header texts into header_.
  int32_t ReadLevel(Frame& frame, const DirEntry& entry, bool* has_level_line) {
    // Taken before the read: a chart written while it is read has another identity after.
    std::optional<FileIdentity> identity;
    // The chart's place: its working path below the game directory, without the extension,
    // which a hide or a show changes.
    std::string_view place = std::string_view(path_).substr(top_.size());
    place.remove_suffix(std::min(place.size(), kChartExt.size()));
    if (record_.level_cache && TellsEveryEdit(frame)) {
      read_ahead_->IdentityAsked();
      identity = frame.directory->IdentityOf(entry);
      read_ahead_->IdentityTaken();
      if (identity && !wants_titles_) {
        // Its level alone: the texts are for a listener that takes them.
        if (std::optional<int32_t> known =
                record_.level_cache->FindLevel(place, *identity, has_level_line, &header_)) {
          read_ahead_->ChartKnown();
          return *known;
        }
      } else if (identity) {
        if (std::optional<LevelCache::Level> known = record_.level_cache->Find(place, *identity)) {
          *has_level_line = known->level_line;
          header_ = std::move(known->texts);
          read_ahead_->ChartKnown();
          return known->level;
        }
      }
    }
    try {
      OpenResult open = frame.directory->OpenFile(entry);
      if (!open.file) throw IoError(platform_, open.error);
      bool waited = false;
      // The header's texts are read where a listener or the cache takes them; else the level
      // alone, as it always was.
      int32_t level;
      if (wants_titles_ || identity) {
        level = ReadChartHeader(platform_, *open.file, &header_, has_level_line, &waited);
      } else {
        level = ReadChartLevel(platform_, *open.file, has_level_line, &waited);
        header_ = HeaderTexts();
      }
      read_ahead_->ChartRead(waited);
      if (identity) record_.level_cache->Learn(place, *identity, level, *has_level_line, header_);
      return level;
    } catch (RunError& error) {
      // The name it has on disk now: a restored chart no longer has its listed one.
      error.set_path(PathOnDisk(frame, entry));
      throw;
    }
  }

  // The room for the pool of the directory listed at `depth` (0 for the game directory): the
  // one there before it is done with.
  std::byte* RoomAtDepth(std::size_t depth) {
    while (rooms_.size() <= depth) rooms_.push_back(std::make_unique<std::byte[]>(Frame::kRoom));
    return rooms_[depth].get();
  }

  // Whether the directory's file system tells every edit by a file's identity (so that the
  // level cache may know its charts by their identities, and no rename there goes by
  // reservation): decided by its kind, once per volume.
  bool TellsEveryEdit(Frame& frame) {
    if (!frame.tells_every_edit) frame.tells_every_edit = TellsEveryEdit(*frame.directory);
    return *frame.tells_every_edit;
  }
  bool TellsEveryEdit(const Directory& directory) {
    const std::optional<DirectoryIdentity> id = directory.Facts().Identity();
    if (id) {
      for (const auto& [volume, trusted] : trusted_volumes_) {
        if (volume == id->volume) return trusted;
      }
    }
    const bool trusted = lumwick::TellsEveryEdit(directory.Facts().FileSystemType());
    if (id) trusted_volumes_.emplace_back(id->volume, trusted);
    return trusted;
  }

  // Renames the entry; what the file system refused, or nullopt when it took place. When it
  // took place, `handled_already` tells whether the new name is one the walk has handled.
  // `restore_name`, for a disable: the name its restore would take (M16).
  std::optional<RefusedRename> Rename(Frame& frame, DirEntry& entry, const std::string& new_name,
                                      NameClash clash, bool* handled_already = nullptr,
                                      const std::string* restore_name = nullptr) {
    const std::string target = RenameTarget(*frame.directory, entry, new_name);
    RenameResult result =
        RenameEntry(*frame.directory, frame.names, &entry, target, clash, restore_name);
    if (result.renamed) {
      renamed_ = true;
      const bool fresh = frame.handled.Add(entry.key);
      if (handled_already) *handled_already = !fresh;
      return std::nullopt;
    }
    // By the name it has now, which an earlier rename of this run (in a dry run, in thought)
    // may have given it: not always the name it was listed under.
    const std::string_view directory = std::string_view(relative_).substr(0, frame.relative_size);
    std::string from = PathForPeople(directory);
    from += platform_.PathSeparator();
    from += NameForPeople(*frame.directory, frame.names.NameOf(entry));
    std::string to = PathForPeople(directory);
    to += platform_.PathSeparator();
    // A name the code page cannot hold is shown as it would be on disk.
    std::string real_target;
    if (!entry.real_name.empty()) real_target = frame.directory->RealNameOf(target);
    to += real_target.empty() ? TextForPeople(platform_, new_name) : real_target;
    return RefusedRename{std::move(from), std::move(to), std::move(result.reason)};
  }

  // The name `key` of the directory for people: its name on disk where the code page cannot
  // hold it.
  std::string NameForPeople(const Directory& directory, const std::string& key) const {
    std::string real = directory.RealNameOf(key);
    return real.empty() ? TextForPeople(platform_, directory.TextOf(key)) : real;
  }

  // The real path of an entry of the frame's directory, by the name it has on disk now.
  std::string PathOnDisk(const Frame& frame, const DirEntry& entry) const {
    std::string path = PathForPeople(std::string_view(relative_).substr(0, frame.relative_size));
    path += platform_.PathSeparator();
    path += entry.real_name.empty() ? TextForPeople(platform_, entry.name) : entry.real_name;
    return path;
  }

  // The game directory joined with the names of a prefix of the walk's relative path, with
  // the system's own separator, for people: each name by its name on disk where the code
  // page cannot hold it.
  std::string PathForPeople(std::string_view relative) const {
    std::string path = TextForPeople(platform_, top_);
    std::size_t index = 0;
    while (!relative.empty()) {
      std::size_t slash = relative.find('/');
      std::string_view name = relative.substr(0, slash);
      const std::string& real_name = real_names_[index++];
      path += platform_.PathSeparator();
      path += real_name.empty() ? TextForPeople(platform_, name) : real_name;
      relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
    }
    return path;
  }

  void Tell(const Frame& frame, const DirEntry& entry, ChartEvent& event) {
    if (!listener_) return;
    // The name a rename of this run gave it, where it has another than the one it was listed
    // under (a chart not renamed has its listed one).
    if (renamed_) {
      const std::string& now = frame.names.NameOf(entry);
      if (now != listed_key_) {
        new_name_ = frame.directory->TextOf(now);
        new_real_name_ = frame.directory->RealNameOf(now);
        event.new_name = new_name_;
        event.new_real_name = new_real_name_;
      }
    }
    listener_->ChartHandled(event);
  }

  Platform& platform_;
  const CodePage& code_page_;
  const std::string& top_;
  RunRecord& record_;
  RunListener* listener_;
  const bool wants_titles_;          // the listener takes the charts' header texts
  ReadAhead* read_ahead_ = nullptr;  // fetches into the cache what comes next; changes nothing
  WalkGuard* guard_ = nullptr;       // which directories are listed
  std::vector<std::unique_ptr<std::byte[]>> rooms_;  // by depth: see RoomAtDepth
  std::vector<Frame> stack_;
  std::vector<std::pair<uint64_t, bool>> trusted_volumes_;  // by volume: whether TellsEveryEdit
  std::string path_;      // the working path of the entry being handled ("\", lowercased)
  std::string relative_;  // its listed names below the game directory ("/")
  // The names on disk of relative_'s names where the code page cannot hold them, else empty.
  std::vector<std::string> real_names_;
  std::string listed_key_;       // the key the chart being handled was listed under
  bool renamed_ = false;         // the chart being handled was renamed (on disk, or in thought)
  std::size_t listed_hash_ = 0;  // HandledNames::HashOf(the key of the entry listed last)
  std::string name_;             // the lowercased name of the entry being handled
  std::optional<RefusedRename> refused_;  // a refused rename of a chart that stays hidden
  std::string new_name_, new_real_name_;  // what Tell last told of a renamed chart
  HeaderTexts header_;                    // the header of the chart last read
  ChartTitles titles_;                    // what Tell last told of a chart's header
};

}  // namespace

void WalkGameTree(Platform& platform, const std::string& directory, RunRecord& record,
                  RunListener* listener) {
  Walk(platform, directory, record, listener).Run();
}

}  // namespace lumwick
