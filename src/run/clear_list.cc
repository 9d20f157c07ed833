#include "run/clear_list.h"

#include <algorithm>

#include "platform/platform.h"

namespace lumwick {

std::vector<std::string_view> SplitClearRecord(std::string_view record) {
  record = record.substr(0, record.find('\0'));
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < record.size(); ++i) {
    char c = record[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(record.substr(start, i - start));
    if (c == '\r' && i + 1 < record.size() && record[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < record.size()) lines.push_back(record.substr(start));
  return lines;
}

SortedClearList::SortedClearList(const Platform& platform, std::string_view record,
                                 std::string_view game_dir)
    : platform_(&platform) {
  std::vector<std::string_view> lines = SplitClearRecord(record);
  std::vector<std::size_t> ends;
  ends.reserve(lines.size());
  std::string path;
  for (std::string_view line : lines) {
    path.assign(game_dir);
    path += '\\';
    path += line;
    keys_ += platform.CompareKey(path);
    ends.push_back(keys_.size());
  }
  // Views are taken only once keys_ has stopped growing.
  sorted_.reserve(ends.size());
  std::size_t start = 0;
  for (std::size_t end : ends) {
    sorted_.emplace_back(keys_.data() + start, end - start);
    start = end;
  }
  std::sort(sorted_.begin(), sorted_.end());
}

bool SortedClearList::Contains(std::string_view path) const {
  if (sorted_.empty()) return false;
  std::string key = platform_->CompareKey(path);
  std::size_t low = 0;
  std::size_t high = sorted_.size();  // one past the last candidate
  while (low < high) {
    std::size_t middle = low + (high - low) / 2;
    int c = sorted_[middle].compare(key);
    if (c == 0) return true;
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return false;
}

}  // namespace lumwick
