#include "run/clear_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

#include "platform/platform.h"
#include "platform/word_hash.h"
#include "run/bit_mix.h"

namespace lumwick {

namespace {

// Calls `line` with each line of a clear record, in order. The next CR and the next LF are
// each searched for once, by the C library's fast search, and kept until a line passes them.
template <typename LineFn>
void ForEachClearLine(std::string_view record, LineFn&& line) {
  record = record.substr(0, record.find('\0'));
  if (record.empty()) return;
  const char* const end = record.data() + record.size();
  auto next = [end](const char* from, char c) {
    const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
  };
  const char* start = record.data();
  const char* cr = next(start, '\r');
  const char* lf = next(start, '\n');
  while (start != end) {
    if (cr < start) cr = next(start, '\r');
    if (lf < start) lf = next(start, '\n');
    const char* stop = std::min(cr, lf);
    line(std::string_view(start, static_cast<std::size_t>(stop - start)));
    if (stop == end) return;
    start = stop + 1;
    if (*stop == '\r' && start != end && *start == '\n') ++start;
  }
}

}  // namespace

ClearRecordEncoding ClearRecordEncodingOf(std::string_view record) {
  if (record.starts_with("\xFF\xFE")) return ClearRecordEncoding::kUtf16LittleEndian;
  if (record.starts_with("\xFE\xFF")) return ClearRecordEncoding::kUtf16BigEndian;
  if (record.starts_with("\xEF\xBB\xBF")) return ClearRecordEncoding::kUtf8WithMark;
  return ClearRecordEncoding::kPlain;
}

std::vector<std::string_view> SplitClearRecord(std::string_view record) {
  std::vector<std::string_view> lines;
  ForEachClearLine(record, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

namespace {

// At most half full, so that a search ends within a slot or two.
std::size_t SlotsFor(std::size_t entries) {
  std::size_t slots = 2;
  while (slots < 2 * entries) slots *= 2;
  return slots;
}

// The tables' hash of a key.
std::size_t HashOf(std::string_view key) { return HashOfBytes(key); }

// Where a key's name part begins: after its last "\" byte, looked for eight bytes at a time
// from the end, a name being short and the folders before it long.
std::size_t NameStart(std::string_view key) {
  std::size_t end = key.size();
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kLow7 = 0x7F * kOnes;
    for (; end >= 8; end -= 8) {
      const uint64_t word = WordAt(key.data() + end - 8) ^ ('\\' * kOnes);
      // The high bit of every byte that was a "\", and of no other (no borrow from below).
      const uint64_t found = ~(((word & kLow7) + kLow7) | word | kLow7);
      if (found != 0)
        return end - 8 + 7 - static_cast<std::size_t>(std::countl_zero(found)) / 8 + 1;
    }
  }
  const std::size_t cut = key.substr(0, end).rfind('\\');
  return cut == std::string_view::npos ? 0 : cut + 1;
}

}  // namespace

// Every entry is the game directory, "\" and a line, so the keys hold only the lines: half
// the memory and half the key work for a typical path. Two texts that differ in letter case
// only still do so after a common first part is taken off both; and the game directory with
// its "\" always ends at a character's end, since "\" never leads a double-byte character,
// so the answers stay the same.
ClearList::ClearList(const TextServices& text, std::string_view record, std::string_view game_dir)
    : text_(&text),
      prefix_(std::string(game_dir) + '\\'),
      prefix_key_(text.FoldKey(prefix_)),
      keys_join_(text.FoldKeysJoin()) {
  // M1: every line, the first one too, is taken below the game directory. Each key is made
  // in one string kept for them all (making a key may take room for more than it keeps); its
  // folder part goes to keys_ where it is new, its name part to `pending`, which grows only
  // by them, each after its folder's place and its size, until the names are filed folder by
  // folder. Room for names and notes as long as the lines, the common case, is taken up only
  // as they come; so is room for keys_ as long, which then never moves as it grows.
  std::string pending;
  pending.reserve(record.size());
  keys_.reserve(record.size());
  std::string line_key;
  ForEachClearLine(record, [&](std::string_view line) {
    ++lines_;
    line_key.clear();
    text.AppendFoldKey(line, &line_key);
    const std::string_view key = line_key;
    const std::size_t cut = NameStart(key);
    const PendingName name = {AddFolder(key.substr(0, cut)),
                              static_cast<uint32_t>(key.size() - cut)};
    pending.append(reinterpret_cast<const char*>(&name), sizeof name);
    pending += key.substr(cut);
  });
  FileNames(pending);
}

uint32_t* ClearList::FolderSlot(std::string_view folder) {
  if (folder_slots_.size() < 2 * (folders_.size() + 1)) {
    folder_slots_.assign(SlotsFor(folders_.size() + 1), kNone);
    const std::size_t mask = folder_slots_.size() - 1;
    for (uint32_t place = 0; place < folders_.size(); ++place) {
      std::size_t slot = HashOf(KeyOf(folders_[place].key)) & mask;
      while (folder_slots_[slot] != kNone) slot = (slot + 1) & mask;
      folder_slots_[slot] = place;
    }
  }
  const std::size_t mask = folder_slots_.size() - 1;
  std::size_t slot = HashOf(folder) & mask;
  while (folder_slots_[slot] != kNone && KeyOf(folders_[folder_slots_[slot]].key) != folder) {
    slot = (slot + 1) & mask;
  }
  return &folder_slots_[slot];
}

uint32_t ClearList::AddFolder(std::string_view folder) {
  uint32_t* slot = FolderSlot(folder);
  if (*slot != kNone) return *slot;
  const uint32_t place = static_cast<uint32_t>(folders_.size());
  *slot = place;
  const std::size_t start = keys_.size();
  folders_.push_back({{start, folder.size()}});
  keys_ += folder;
  // The folder parts it begins with, each up to a "\" byte, are known from now on too, their
  // bytes its own, so that a folder part that is not known begins no line's key. Those of a
  // line deeper than kDeepest folders are not all kept, and the list then never says so.
  std::size_t end = folder.size();
  for (int depth = 0; end > 1; ++depth) {
    const std::size_t shorter = folder.rfind('\\', end - 2);
    if (shorter == std::string_view::npos) break;
    if (depth == kDeepest) {
      every_folder_known_ = false;
      break;
    }
    uint32_t* held = FolderSlot(folder.substr(0, shorter + 1));
    if (*held != kNone) break;  // known, and so are those it begins with
    *held = static_cast<uint32_t>(folders_.size());
    folders_.push_back({{start, shorter + 1}});
    end = shorter + 1;
  }
  return place;
}

// Each folder's names are laid out one after another, in the order their lines came, each
// distinct name once, with a table of open addressing for each folder. Room is made for every
// line's name in its folder's part of keys_ and of names_, so that the names go straight to
// their places in the order of the lines; an equal line's room is left empty.
void ClearList::FileNames(std::string_view pending) {
  // Calls `filed` with each line's note and name, in the order of the lines.
  auto for_each_pending = [pending](auto&& filed) {
    for (std::size_t from = 0; from < pending.size();) {
      PendingName name;
      std::memcpy(&name, pending.data() + from, sizeof name);
      from += sizeof name;
      filed(name, pending.substr(from, name.size));
      from += name.size;
    }
  };
  // Counted first: each folder's lines in `names`, and the bytes of their names, for now, in
  // `slots_at`.
  for_each_pending([&](const PendingName& name, std::string_view) {
    Folder& folder = folders_[name.folder];
    ++folder.names;
    folder.slots_at += name.size;
  });
  names_.resize(lines_);
  std::size_t slots = 0, at = keys_.size();
  uint32_t names_at = 0;
  for (Folder& folder : folders_) {
    const std::size_t folder_bytes = folder.slots_at;
    folder.names_at = names_at;
    folder.slots_at = 0;
    if (folder.names == 0) continue;
    // The folder's first name goes where its room begins, each next one after the one before.
    names_[names_at].start = at;
    at += folder_bytes;
    names_at += folder.names;
    folder.slots_at = slots;
    folder.slots_mask = SlotsFor(folder.names) - 1;
    slots += folder.slots_mask + 1;
    folder.names = 0;  // counted again as they are filed, each distinct one once
  }
  keys_.resize(at);
  name_slots_.assign(slots, kNone);
  for_each_pending([&](const PendingName& pending_name, std::string_view name) {
    Folder& folder = folders_[pending_name.folder];
    std::size_t slot = HashOf(name) & folder.slots_mask;
    while (name_slots_[folder.slots_at + slot] != kNone &&
           KeyOf(names_[name_slots_[folder.slots_at + slot]]) != name) {
      slot = (slot + 1) & folder.slots_mask;
    }
    uint32_t& held = name_slots_[folder.slots_at + slot];
    if (held != kNone) return;  // an equal line came before
    held = folder.names_at + folder.names++;
    KeySpan& span = names_[held];
    if (held != folder.names_at) span.start = names_[held - 1].start + names_[held - 1].size;
    span.size = name.size();
    std::copy(name.begin(), name.end(), keys_.begin() + static_cast<std::ptrdiff_t>(span.start));
  });
}

uint32_t ClearList::FindFolder(std::string_view folder) const {
  if (folder_slots_.empty()) return kNone;
  const std::size_t mask = folder_slots_.size() - 1;
  for (std::size_t slot = HashOf(folder) & mask; folder_slots_[slot] != kNone;
       slot = (slot + 1) & mask) {
    if (KeyOf(folders_[folder_slots_[slot]].key) == folder) return folder_slots_[slot];
  }
  return kNone;
}

uint32_t ClearList::FindName(const Folder& folder, std::string_view name) const {
  if (folder.names == 0) return kNone;
  for (std::size_t slot = HashOf(name) & folder.slots_mask;;
       slot = (slot + 1) & folder.slots_mask) {
    const uint32_t place = name_slots_[folder.slots_at + slot];
    if (place == kNone || KeyOf(names_[place]) == name) return place;
  }
}

uint32_t ClearList::Find(std::string_view key) const {
  const std::size_t cut = NameStart(key);
  const uint32_t folder = FindFolder(key.substr(0, cut));
  return folder == kNone ? kNone : FindName(folders_[folder], key.substr(cut));
}

bool ClearList::Contains(std::string_view path) const {
  if (lines_ == 0) return false;
  // The walk's paths all begin with the game directory as given.
  if (path.substr(0, prefix_.size()) == prefix_) {
    return ContainsRelative(path.substr(prefix_.size()));
  }
  // Any other path matches only where a first part of it is the game directory and "\" in
  // another letter case; every such place gives the same answer. (That part need not end in
  // a "\" byte: in a double-byte code page the separator can be the second byte of a
  // character whose other case is written without it.)
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (text_->FoldKey(path.substr(0, i)) == prefix_key_) {
      return ContainsRelative(path.substr(i));
    }
  }
  return false;
}

void ClearList::MakeFolderKey(std::string_view folder, FolderKey* made) const {
  made->folder.assign(folder);
  made->key.clear();
  text_->AppendFoldKey(folder, &made->key);
  // The "\" is a character of its own exactly when the folder's key is that of the folder
  // without it, and a "\". That key is made in the search's string, free until the search.
  const std::string_view key = made->key;
  made->joins = false;
  if (!key.empty() && key.back() == '\\') {
    search_key_.clear();
    text_->AppendFoldKey(folder.substr(0, folder.size() - 1), &search_key_);
    made->joins = key.substr(0, key.size() - 1) == search_key_;
  }
  made->place = made->joins ? FindFolder(key) : kNone;
}

bool ClearList::ContainsRelative(std::string_view relative) const {
  uint32_t place = kNone;
  const std::size_t name_start = keys_join_ ? NameStart(relative) : 0;
  const std::size_t cut = name_start != 0 ? name_start - 1 : std::string_view::npos;
  if (cut != std::string_view::npos) {
    const std::string_view folder = relative.substr(0, cut + 1);
    if (folder != last_folder_.folder) MakeFolderKey(folder, &last_folder_);
  }
  if (cut != std::string_view::npos && last_folder_.joins) {
    // The path's key is the folder's key, which ends in a "\" byte, and the name's: a line of
    // that key begins with the folder's key, which is then a known folder part.
    if (last_folder_.place == kNone && every_folder_known_) return false;
    search_key_.clear();
    text_->AppendFoldKey(relative.substr(cut + 1), &search_key_);
    if (search_key_.find('\\') == std::string::npos) {
      // The key is cut where the folder's ends.
      if (last_folder_.place != kNone) place = FindName(folders_[last_folder_.place], search_key_);
    } else {
      search_key_.insert(0, last_folder_.key);
      place = Find(search_key_);
    }
  } else {
    search_key_.clear();
    text_->AppendFoldKey(relative, &search_key_);
    place = Find(search_key_);
  }
  if (place == kNone) return false;
  if (!matched_.empty()) matched_[place] = true;
  return true;
}

std::vector<std::string_view> ClearList::UnmatchedLines(std::string_view record) const {
  std::vector<std::string_view> unmatched;
  std::unordered_set<std::string_view> told;
  ForEachClearLine(record, [&](std::string_view line) {
    if (line.empty() || told.count(line) != 0) return;
    // Lines that compare equal share one key: a search that found one found them all.
    const uint32_t place = Find(text_->FoldKey(line));
    if (place != kNone && !matched_.empty() && matched_[place]) return;
    told.insert(line);
    unmatched.push_back(line);
  });
  return unmatched;
}

}  // namespace lumwick
