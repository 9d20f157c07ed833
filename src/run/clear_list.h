#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumwick {

class TextServices;

// What a clear record's first bytes say of the text its writer meant, where that is not
// the plain bytes of the code page that the game (and the run) read it as: a byte order mark
// of UTF-16 (its text ends at the first NUL, within the first character, so that no line
// names a chart) or of UTF-8 (the mark's three bytes begin the first line, which then names
// no chart). Only the mark tells: text without one is plain.
enum class ClearRecordEncoding : uint8_t {
  kPlain,
  kUtf16LittleEndian,  // FF FE, as Notepad saves "Unicode"
  kUtf16BigEndian,     // FE FF
  kUtf8WithMark,       // EF BB BF
};
ClearRecordEncoding ClearRecordEncodingOf(std::string_view record);

// The lines of a clear record: the text ends at its first NUL byte; CR LF, a lone CR and a
// lone LF each end one line; a line end at the very end adds no empty line after it.
std::vector<std::string_view> SplitClearRecord(std::string_view record);

// The cleared charts, each line of the clear record taken as a path below the game
// directory. A lookup asks only whether some line equals the path by the list comparison
// (letter case aside), never where it would sort, so the lines are held as the platform's
// fold keys, each distinct key once, in a hash table: the same answers as collation keys, at
// a fraction of the cost. Where the platform's fold keys join (TextServices::FoldKeysJoin), a
// searched path's key is its folder's key, made once while the searches stay in that folder,
// and its name's. A list answers one search at a time: it keeps the last folder's key.
class ClearList {
 public:
  ClearList() = default;
  // Prefixes every line with `game_dir` and "\".
  ClearList(const TextServices& text, std::string_view record, std::string_view game_dir);

  // How many lines it was made of.
  std::size_t size() const { return lines_; }
  // Whether `path` (a chart's full path as the walk built it) is a line.
  bool Contains(std::string_view path) const;

  // From now on, remember which lines the searches find.
  void TrackMatches() { matched_.assign(keys_at_.size(), false); }
  // The lines of `record`, the clear record this list was made from, that no search found
  // since TrackMatches: in file order, each text once, empty lines left out.
  std::vector<std::string_view> UnmatchedLines(std::string_view record) const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  bool ContainsRelative(std::string_view relative) const;
  // The place in keys_at_ of the key, or kNone.
  uint32_t Find(std::string_view key) const;
  // The slot of slots_ where the key is, or where it would go.
  std::size_t SlotOf(std::string_view key) const;
  // The fold key of a path below the game directory, into `key`.
  void KeyOfRelative(std::string_view relative, std::string* key) const;

  // A folder's path with its last "\" and, when that "\" is a character of its own (in a
  // double-byte code page it may be a character's second byte), its fold key.
  struct FolderKey {
    std::string folder;
    std::string key;
    bool joins = false;
  };
  void MakeFolderKey(std::string_view folder, FolderKey* made) const;

  // Where one key lies in keys_. Places and numbers, not views, so that a copy or a move of
  // the list reads its own keys and never those of the list it came from.
  struct KeySpan {
    std::size_t start = 0;
    std::size_t size = 0;
  };
  std::string_view KeyOf(uint32_t place) const {
    return std::string_view(keys_).substr(keys_at_[place].start, keys_at_[place].size);
  }

  const TextServices* text_ = nullptr;
  std::string prefix_;                 // the game directory and "\"
  std::string prefix_key_;             // its fold key
  std::size_t lines_ = 0;              // the lines, equal ones each counted
  std::string keys_;                   // the distinct keys of the lines, one after another
  std::vector<KeySpan> keys_at_;       // into keys_, in the order of the lines' first places
  std::vector<uint32_t> slots_;        // open addressing: places in keys_at_, or kNone
  mutable std::vector<bool> matched_;  // by place in keys_at_, once tracked
  bool keys_join_ = false;             // the platform's FoldKeysJoin
  mutable FolderKey last_folder_;      // that of the last search
  mutable std::string search_key_;     // the last search's key, its memory kept
};

}  // namespace lumwick
