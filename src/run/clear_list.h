#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumwick {

class TextServices;

// The lines of a clear record: the text ends at its first NUL byte; CR LF, a lone CR and a
// lone LF each end one line; a line end at the very end adds no empty line after it.
std::vector<std::string_view> SplitClearRecord(std::string_view record);

// The cleared charts, each line of the clear record taken as a path below the game
// directory. A lookup asks only whether some line equals the path by the list comparison
// (letter case aside), never where it would sort, so the lines are held as the platform's
// fold keys, in their byte order: the same answers as collation keys, at a fraction of the
// cost.
class SortedClearList {
 public:
  SortedClearList() = default;
  // Prefixes every line with `game_dir` and "\" and sorts the keys.
  SortedClearList(const TextServices& text, std::string_view record, std::string_view game_dir);

  std::size_t size() const { return sorted_.size(); }
  // A halving search for `path` (a chart's full path as the walk built it).
  bool Contains(std::string_view path) const;

  // From now on, remember which lines the searches find.
  void TrackMatches() { matched_.assign(sorted_.size(), false); }
  // The lines of `record`, the clear record this list was made from, that no search found
  // since TrackMatches: in file order, each text once, empty lines left out.
  std::vector<std::string_view> UnmatchedLines(std::string_view record) const;

 private:
  bool ContainsRelative(std::string_view relative) const;

  // Where one line's key lies in keys_. Places, not views, so that a copy or a move of the
  // list reads its own keys and never those of the list it came from.
  struct KeySpan {
    std::size_t start = 0;
    std::size_t size = 0;
  };
  std::string_view KeyOf(const KeySpan& span) const {
    return std::string_view(keys_).substr(span.start, span.size);
  }

  const TextServices* text_ = nullptr;
  std::string prefix_;                 // the game directory and "\"
  std::string prefix_key_;             // its fold key
  std::string keys_;                   // the keys of the lines, one after another
  std::vector<KeySpan> sorted_;        // into keys_, in the keys' byte order
  mutable std::vector<bool> matched_;  // by place in sorted_, once tracked
};

}  // namespace lumwick
