#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "read_ahead/chart_block.h"
#include "run/int_from_text.h"

namespace lumwick {

class TextServices;
class InputFile;

// Finds the first "#playlevel" header line of a chart as its bytes arrive, block by block,
// keeping only the first ten bytes of the current line, so memory stays constant whatever
// the chart's size. Lines end at CR (with an LF right after it consumed too); a Ctrl-Z byte
// ends the text; a lone LF is an ordinary byte.
class PlayLevelScanner {
 public:
  // Takes the next bytes; true once the level is decided and nothing more is needed.
  bool Feed(std::string_view block);
  // The level: the header's value, 0 when it is not an integer, -1 without a header line.
  int32_t Finish() const;
  // Whether a header line was found: a header whose value is -1 gives the same level as none.
  bool FoundHeader() const { return in_value_; }

 private:
  static constexpr std::size_t kKeywordSize = 10;  // "#playlevel"

  void EndLine();

  bool decided_ = false;
  bool after_cr_ = false;
  bool in_value_ = false;      // inside the header line, past its keyword
  bool skipping_ = false;      // inside a line that is no header line
  std::size_t head_size_ = 0;  // how many of the line's first bytes match the keyword
  IntParser value_;
};

// Gives `feed` the bytes of the chart that `file` holds, block by block, until it says it
// needs no more or the file ends; `waited`, when given, is set to whether any read had to wait
// for the device. Raises IoError when a read fails.
void FeedChart(const TextServices& text, InputFile& file,
               const std::function<bool(std::string_view)>& feed, bool* waited);

// The level of the chart that `file` holds, and, in `has_level_line` when given, whether it
// has a header line at all; `waited`, when given, is set to whether any read had to wait
// for the device. Raises IoError when a read fails.
int32_t ReadChartLevel(const TextServices& text, InputFile& file, bool* has_level_line = nullptr,
                       bool* waited = nullptr);

}  // namespace lumwick
