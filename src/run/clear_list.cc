#include "run/clear_list.h"

#include <algorithm>
#include <unordered_set>

#include "platform/platform.h"

namespace lumwick {

namespace {

// Calls `line` with each line of a clear record, in order.
template <typename LineFn>
void ForEachClearLine(std::string_view record, LineFn&& line) {
  record = record.substr(0, record.find('\0'));
  std::size_t start = 0;
  for (std::size_t i = 0; i < record.size(); ++i) {
    char c = record[i];
    if (c != '\r' && c != '\n') continue;
    line(record.substr(start, i - start));
    if (c == '\r' && i + 1 < record.size() && record[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < record.size()) line(record.substr(start));
}

}  // namespace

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
SortedClearList::SortedClearList(const TextServices& text, std::string_view record,
                                 std::string_view game_dir)
    : text_(&text), prefix_(std::string(game_dir) + '\\'), prefix_key_(text.FoldKey(prefix_)) {
  std::size_t count = 0;
  ForEachClearLine(record, [&](std::string_view) { ++count; });
  sorted_.reserve(count);
  // M1: every line, the first one too, is taken below the game directory.
  ForEachClearLine(record, [&](std::string_view line) {
    std::size_t start = keys_.size();
    keys_ += text.FoldKey(line);
    sorted_.push_back({start, keys_.size() - start});
  });
  std::sort(sorted_.begin(), sorted_.end(),
            [this](const KeySpan& a, const KeySpan& b) { return KeyOf(a) < KeyOf(b); });
}

bool SortedClearList::Contains(std::string_view path) const {
  if (sorted_.empty()) return false;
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

bool SortedClearList::ContainsRelative(std::string_view relative) const {
  std::string key = text_->FoldKey(relative);
  std::size_t low = 0;
  std::size_t high = sorted_.size();  // one past the last candidate
  while (low < high) {
    std::size_t middle = low + (high - low) / 2;
    int c = KeyOf(sorted_[middle]).compare(key);
    if (c == 0) {
      if (!matched_.empty()) matched_[middle] = true;
      return true;
    }
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return false;
}

std::vector<std::string_view> SortedClearList::UnmatchedLines(std::string_view record) const {
  std::vector<std::string_view> unmatched;
  std::unordered_set<std::string_view> told;
  ForEachClearLine(record, [&](std::string_view line) {
    if (line.empty() || told.count(line) != 0) return;
    // Lines that compare equal sort next to each other: a search found one of them, and so
    // found them all.
    std::string key = text_->FoldKey(line);
    auto first = std::partition_point(sorted_.begin(), sorted_.end(),
                                      [&](const KeySpan& span) { return KeyOf(span) < key; });
    for (auto at = first; at != sorted_.end() && KeyOf(*at) == key; ++at) {
      if (!matched_.empty() && matched_[static_cast<std::size_t>(at - sorted_.begin())]) return;
    }
    told.insert(line);
    unmatched.push_back(line);
  });
  return unmatched;
}

}  // namespace lumwick
