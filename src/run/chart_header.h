#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "run/play_level.h"

namespace lumwick {

class TextServices;
class InputFile;

// The texts a chart's header gives before its level line, as the chart's bytes hold them.
struct HeaderTexts {
  enum Field { kTitle, kSubtitle, kArtist, kGenre };
  static constexpr std::size_t kFieldCount = 4;
  // A text is kept to its first kMaxTextSize bytes: titles of real charts are a few dozen
  // bytes, and a chart whose header line runs on for megabytes must not cost memory.
  static constexpr std::size_t kMaxTextSize = 1024;

  // By Field; absent where the header has no such line. Without the line's keyword, the
  // blanks after it and the blanks that end the line.
  std::array<std::optional<std::string>, kFieldCount> fields;
  bool byte_order_mark = false;  // the chart begins with UTF-8's byte order mark
  // Its lines end in LF only, and one of them is a "#playlevel" line: a line the game does not
  // take for one, since it ends lines at CR alone.
  bool lf_only_level_line = false;

  bool operator==(const HeaderTexts&) const = default;
};

// Reads a chart's level as PlayLevelScanner does, from the same bytes, and with it the
// "#title", "#subtitle", "#artist" and "#genre" lines (keywords in any letter case, the first
// of each) that stand before the level line. For these texts a line ends at CR, LF or CR LF,
// so that charts saved with LF alone give their texts too; a Ctrl-Z ends the text, and a
// byte order mark at the chart's start belongs to no line. Memory stays constant whatever
// the chart's size: each text is kept to HeaderTexts::kMaxTextSize bytes.
class ChartHeaderScanner {
 public:
  // The texts go into `texts` where given (whose strings' room is used again: a walk reads
  // chart after chart into one), else into the scanner's own.
  explicit ChartHeaderScanner(HeaderTexts* texts = nullptr);
  ChartHeaderScanner(const ChartHeaderScanner&) = delete;
  ChartHeaderScanner& operator=(const ChartHeaderScanner&) = delete;

  // Takes the next bytes; true once the level is decided and nothing more is needed (exactly
  // where PlayLevelScanner::Feed is).
  bool Feed(std::string_view block);
  int32_t Finish() const { return level_.Finish(); }
  bool FoundHeader() const { return level_.FoundHeader(); }
  // Completes the texts, once Feed returned true or the chart's bytes ended (the scanner is
  // done with then), and gives them.
  const HeaderTexts& FinishTexts();

 private:
  static constexpr std::size_t kHeadSize = 10;  // "#playlevel", the longest keyword

  void ScanTexts(std::string_view block);
  // Takes a line that lies whole in one block (without its end), nothing of it taken yet.
  void TakeWholeLine(std::string_view line);
  // The text a line whose first bytes are `head` gives (-1: none); at the level line the
  // header stops where a CR began the line, and is noted where an LF did.
  int FieldOf(std::string_view head);
  // Takes the bytes of a line from `from` up to `end` (no line end among them), its first
  // bytes gathered where they come in more than one block.
  void TakeLine(std::string_view block, std::size_t from, std::size_t end);
  // Decides what the line is from its first bytes (all of them up to kHeadSize, or the whole
  // line where it ended), and takes what of its value they hold.
  void Decide(std::string_view head, bool line_ended);
  void AppendValue(std::string_view bytes);
  void EndLine();

  // Fed from where the texts stopped on: before that, the texts' own scan tells that no
  // level line began.
  PlayLevelScanner level_;
  std::size_t level_from_ = 0;              // where in the block being fed the level reader starts
  std::unique_ptr<HeaderTexts> own_texts_;  // where no texts were given
  HeaderTexts* texts_;
  std::array<bool, HeaderTexts::kFieldCount> found_{};  // which fields a line gave
  std::size_t found_count_ = 0;                         // how many
  bool stopped_ = false;   // at the level line, or a Ctrl-Z: no more texts
  bool at_start_ = true;   // nothing read yet
  bool after_cr_ = false;  // the last byte was a CR
  // Where the line began: at the chart's start or after a CR (where a level line may), after
  // a lone LF, or after the byte order mark.
  enum class LineStart { kAfterCr, kAfterLf, kAfterMark };
  LineStart line_start_ = LineStart::kAfterCr;
  bool seen_cr_ = false;         // a CR was read
  bool lf_level_line_ = false;   // a "#playlevel" line began after a lone LF
  std::size_t bom_matched_ = 0;  // how many of the byte order mark's bytes began the chart
  std::string head_;             // the line's first bytes, while undecided, across blocks
  bool decided_ = false;         // the line's kind is known
  int field_ = -1;               // the field the line's value goes to, or -1 (passed over)
  bool in_blanks_ = false;       // inside the blanks between the keyword and the value
};

// The level of the chart that `file` holds, read exactly as ReadChartLevel reads it (the
// same bytes, the same result), and the header's texts in `texts`.
int32_t ReadChartHeader(const TextServices& text, InputFile& file, HeaderTexts* texts,
                        bool* has_level_line = nullptr, bool* waited = nullptr);

}  // namespace lumwick
