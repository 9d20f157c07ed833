#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "run/chart_header.h"

namespace lumwick {

// What earlier runs read from each chart's level line and the header before it, by the chart's
// place and identity, so that a chart not written since is not opened again. The place is the
// chart's path below the game directory without its extension (a hide or a show keeps it): two
// charts can never take each other's levels, even where a file system hands out equal identities
// (file numbers given afresh at each mount). The walk asks it only on file systems that tell every
// edit. One per game directory. Whatever is in doubt is read again: a file damaged, cut short,
// written by another version or for another directory is taken as empty, and a chart whose identity
// changed within the clock tick of the run that would keep it is not kept (as git treats its racy
// index entries). A file keeps its records in the order its run met their charts: a walk that
// meets them in that order again finds each right after the one before, by one key's compare,
// and one met elsewhere by its key.
class LevelCache {
 public:
  struct Level {
    int32_t level = 0;
    bool level_line = false;
    HeaderTexts texts;  // as the chart's bytes hold them, whatever code page a run reads them in
  };

  // `run_started_ns`: the system clock (nanoseconds since 1970) as the run began.
  LevelCache(std::string_view game_dir, int64_t run_started_ns);

  // Takes the records of a cache file, keeping the file itself (its records are read where
  // they stand, so that the file is held once); false, keeping none, unless the file is whole
  // and was written by this version for this game directory.
  bool Load(std::string file);
  // Whether the file held records: charts may be known without reading them.
  bool HasRecords() const { return loaded_count_ != 0; }
  // What the chart at `place` of this identity held, if it is known; it is then kept.
  std::optional<Level> Find(std::string_view place, const FileIdentity& identity);
  // The same without the texts: the level, whether the chart has a level line into
  // `level_line`, and into `texts` the flags of its header, its texts absent. A walk that
  // takes no texts keeps one HeaderTexts for every chart.
  std::optional<int32_t> FindLevel(std::string_view place, const FileIdentity& identity,
                                   bool* level_line, HeaderTexts* texts);
  // Keeps what the chart at `place` of this identity holds, unless the identity is too young
  // to trust.
  void Learn(std::string_view place, const FileIdentity& identity, const Level& level);
  // The same, from its parts (a walk keeps the texts where it read them).
  void Learn(std::string_view place, const FileIdentity& identity, int32_t level, bool level_line,
             const HeaderTexts& texts);
  // Learns nothing more: for a run that will not write the file (a dry run), which would
  // only hold what it learned until it ends.
  void LearnNothing() { learns_ = false; }
  // Whether the file is worth writing again: something was learned, most of what was loaded
  // matched no chart of this run, or more than a quarter of the charts found were not where
  // the walk met them (their folders list in another order now). (Records nothing matched, or
  // out of the walk's order, are harmless until then: a write costs a flush to the disk, which
  // a run that learned nothing should not pay.)
  bool WorthWriting() const;
  // The file: every record found or learned in this run, in the order the run met them.
  std::string Serialize() const;

  // The file's name for a game directory, the same for the same text.
  static std::string FileName(std::string_view game_dir);

 private:
  struct Record {
    uint64_t key;
    int32_t level;
    uint32_t flags;
  };
  // Where a record's header texts lie in a string of texts: from `at` on, `size` bytes, each
  // field's length (in one byte, or three for a long one), then its bytes. Kept beside the
  // records, so that the search for a key reads the keys alone.
  struct TextsSpan {
    uint32_t at;
    uint32_t size;
  };

  uint64_t directory_key_;
  int64_t trusted_before_ns_;
  bool learns_ = true;
  // Finds where each loaded record's texts lie, once; false where the texts are not whole.
  bool FindLoadedSpans() const;
  // The loaded record of the chart at `place` of this identity, the cursor moved past it;
  // none where no record has it. `at_cursor`: it was found at the cursor.
  std::optional<std::size_t> Locate(std::string_view place, const FileIdentity& identity,
                                    bool* at_cursor);
  // The loaded record a chart of this run matched is kept.
  void KeepFound(std::size_t index, bool at_cursor);
  // Keeps the loaded record at `index`, gives its level and its header's flags, its texts
  // absent.
  int32_t TakeFound(std::size_t index, bool at_cursor, bool* level_line, HeaderTexts* texts);
  // The loaded record of this key, by the index of the loaded records by key (made when a
  // chart is first not where the walk met it last time); none where no record has it.
  std::optional<std::size_t> FindByKey(uint64_t key);
  // The records a written file keeps (every learned one, and the loaded ones that were
  // found), in the order the run met them and each once (the first time): a learned record by
  // its index in learned_, a loaded one by its index with kLoadedRecord set.
  std::vector<uint32_t> KeptInWalkOrder() const;

  // The loaded file's records, in the order the run that wrote it met them, and its texts, in
  // the records' order.
  uint64_t LoadedKey(std::size_t index) const;
  Record LoadedRecord(std::size_t index) const;
  std::string_view LoadedTexts() const;

  static constexpr uint32_t kLoadedRecord = uint32_t{1} << 31;
  // Records met one after another, as KeptInWalkOrder names them: `first` and the `count` - 1
  // after it. A walk in the file's order meets the loaded ones in one run, and a first run's
  // learned ones are one too.
  struct MetRun {
    uint32_t first;
    uint32_t count;
  };
  void Met(uint32_t record);

  std::string loaded_file_;
  std::size_t loaded_count_ = 0;
  std::size_t loaded_texts_at_ = 0;
  std::size_t loaded_texts_size_ = 0;
  // By the loaded records' index, in LoadedTexts(): found when first wanted.
  mutable std::vector<TextsSpan> loaded_spans_;
  mutable bool spans_found_ = false;
  // The next loaded record after the one found last: where a walk in the order of the run that
  // wrote the file finds its next chart, at the cost of one key's compare.
  std::size_t cursor_ = 0;
  std::size_t found_elsewhere_ = 0;  // charts found, but not at the cursor
  std::size_t found_count_ = 0;
  // The loaded records' indices by the first bits of their keys, and where each bucket of them
  // begins (about four a bucket), and one more for the end; made when first wanted.
  std::vector<uint32_t> by_key_;
  std::vector<uint32_t> bucket_at_;
  int bucket_bits_ = 0;
  std::vector<bool> found_;      // which loaded records a chart of this run matched
  std::vector<Record> learned_;  // in walk order
  std::vector<MetRun> met_;      // the records kept, in walk order
  // Where each learned record's texts begin in learned_texts_, by learned_'s index: they end
  // where the next one's begin.
  std::vector<uint32_t> learned_texts_at_;
  std::string learned_texts_;
};

}  // namespace lumwick
