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
// fold keys, each distinct key once. A key is cut after its last "\" byte into a folder part
// and a name part (two keys are equal exactly when both parts are), and each folder part keeps
// its names in a small table of its own: a walk's searches stay in one folder for a while, and
// read the same few bytes of memory there, not a random place of the whole list for each
// chart. Every first part of a line's key up to a "\" byte is a known folder part, with names
// or none. Where the platform's fold keys join (TextServices::FoldKeysJoin), a searched path's
// key is its folder's key, made once while the searches stay in that folder, and its name's;
// where the folder's key is no known folder part, no line begins with it, and no path of that
// folder needs a key at all. A list answers one search at a time: it keeps the last folder's.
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
  void TrackMatches() { matched_.assign(names_.size(), false); }
  // The lines of `record`, the clear record this list was made from, that no search found
  // since TrackMatches: in file order, each text once, empty lines left out.
  std::vector<std::string_view> UnmatchedLines(std::string_view record) const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Where one key, or a part of one, lies in keys_. Places and numbers, not views, so that a
  // copy or a move of the list reads its own keys and never those of the list it came from.
  struct KeySpan {
    std::size_t start = 0;
    std::size_t size = 0;
  };
  // A folder part: its names are names_[names_at, names_at + names), found through
  // name_slots_[slots_at, slots_at + slots_mask + 1]. A folder of no names is one that only
  // begins the folder parts of others.
  struct Folder {
    KeySpan key;
    uint32_t names_at = 0;
    uint32_t names = 0;
    std::size_t slots_at = 0;
    std::size_t slots_mask = 0;
  };
  std::string_view KeyOf(const KeySpan& span) const {
    return std::string_view(keys_).substr(span.start, span.size);
  }

  bool ContainsRelative(std::string_view relative) const;
  // The place in names_ of the key, or kNone.
  uint32_t Find(std::string_view key) const;
  // The place in folders_ of a folder part, or kNone.
  uint32_t FindFolder(std::string_view folder) const;
  // The place in names_ of a name part among the folder's, or kNone.
  uint32_t FindName(const Folder& folder, std::string_view name) const;
  // The slot of folder_slots_ where the folder part is, or where it would go (the table grown
  // first where one more would fill it more than half).
  uint32_t* FolderSlot(std::string_view folder);
  // The place of a folder part, added (with the shorter folder parts it begins with) where it
  // is new.
  uint32_t AddFolder(std::string_view folder);
  static constexpr int kDeepest = 64;
  // Files the name parts with their folders: `pending` holds each line's note, then its name
  // part, in the order of the lines; see the constructor.
  struct PendingName {
    uint32_t folder;
    uint32_t size;
  };
  void FileNames(std::string_view pending);

  // A folder's path with its last "\" and, when that "\" is a character of its own (in a
  // double-byte code page it may be a character's second byte), its fold key and the place
  // of that key among the folder parts.
  struct FolderKey {
    std::string folder;
    std::string key;
    bool joins = false;
    uint32_t place = kNone;
  };
  void MakeFolderKey(std::string_view folder, FolderKey* made) const;

  const TextServices* text_ = nullptr;
  std::string prefix_;                  // the game directory and "\"
  std::string prefix_key_;              // its fold key
  std::size_t lines_ = 0;               // the lines, equal ones each counted
  std::string keys_;                    // the folder parts, then the name parts folder by folder
  std::vector<Folder> folders_;         // in the order they came
  std::vector<uint32_t> folder_slots_;  // open addressing: places in folders_, or kNone
  std::vector<KeySpan> names_;          // the distinct name parts, folder by folder
  std::vector<uint32_t> name_slots_;    // each folder's table: places in names_, or kNone
  mutable std::vector<bool> matched_;   // by place in names_, once tracked
  bool keys_join_ = false;              // the platform's FoldKeysJoin
  bool every_folder_known_ = true;      // every folder part that begins a line's key is known
  mutable FolderKey last_folder_;       // that of the last search
  mutable std::string search_key_;      // the last search's key, its memory kept
};

}  // namespace lumwick
