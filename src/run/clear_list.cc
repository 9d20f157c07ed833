#include "run/clear_list.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "platform/platform.h"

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
  ForEachClearLine(record, [&](std::string_view) { ++lines_; });
  // At most half full, so that a search ends within a slot or two.
  std::size_t slots = 2;
  while (slots < 2 * lines_) slots *= 2;
  slots_.assign(slots, kNone);
  keys_at_.reserve(lines_);
  // M1: every line, the first one too, is taken below the game directory. Each key is made
  // in one string kept for them all (making a key may take room for more than it keeps),
  // then added to keys_, which grows only by the keys.
  std::string line_key;
  ForEachClearLine(record, [&](std::string_view line) {
    line_key.clear();
    text.AppendFoldKey(line, &line_key);
    uint32_t& slot = slots_[SlotOf(line_key)];
    if (slot != kNone) return;  // an equal line came before
    slot = static_cast<uint32_t>(keys_at_.size());
    keys_at_.push_back({keys_.size(), line_key.size()});
    keys_ += line_key;
  });
}

std::size_t ClearList::SlotOf(std::string_view key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = std::hash<std::string_view>{}(key)&mask;
  while (slots_[slot] != kNone && KeyOf(slots_[slot]) != key) slot = (slot + 1) & mask;
  return slot;
}

uint32_t ClearList::Find(std::string_view key) const {
  return slots_.empty() ? kNone : slots_[SlotOf(key)];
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
  made->key = text_->FoldKey(folder);
  // The "\" is a character of its own exactly when the folder's key is that of the folder
  // without it, and a "\".
  const std::string_view key = made->key;
  made->joins =
      !key.empty() && key.back() == '\\' &&
      key.substr(0, key.size() - 1) == text_->FoldKey(folder.substr(0, folder.size() - 1));
}

void ClearList::KeyOfRelative(std::string_view relative, std::string* key) const {
  const std::size_t cut = keys_join_ ? relative.rfind('\\') : std::string_view::npos;
  if (cut != std::string_view::npos) {
    const std::string_view folder = relative.substr(0, cut + 1);
    if (folder != last_folder_.folder) MakeFolderKey(folder, &last_folder_);
    if (last_folder_.joins) {
      key->assign(last_folder_.key);
      text_->AppendFoldKey(relative.substr(cut + 1), key);
      return;
    }
  }
  key->clear();
  text_->AppendFoldKey(relative, key);
}

bool ClearList::ContainsRelative(std::string_view relative) const {
  KeyOfRelative(relative, &search_key_);
  const uint32_t place = Find(search_key_);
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
