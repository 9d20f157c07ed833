#include "run/play_level.h"

#include <cstring>

#include "platform/ascii_case.h"
#include "platform/platform.h"
#include "run/errors.h"

namespace lumwick {

namespace {

constexpr char kCtrlZ = 0x1A;

constexpr char kKeyword[] = "#playlevel";

// Only ASCII letters can lower to the keyword's bytes, because lowering keeps each
// character's byte length; so comparing ASCII-lowered bytes gives what lowering the line's
// first ten bytes would.

// The first CR or Ctrl-Z from `from` on, or the block's end: two memchr scans, much faster
// than a byte-by-byte search on the long lines of a chart's data.
std::size_t FindLineBreak(std::string_view block, std::size_t from) {
  const char* data = block.data();
  const void* cr = std::memchr(data + from, '\r', block.size() - from);
  std::size_t end =
      cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : block.size();
  const void* eof = std::memchr(data + from, kCtrlZ, end - from);
  return eof ? static_cast<std::size_t>(static_cast<const char*>(eof) - data) : end;
}

}  // namespace

void PlayLevelScanner::EndLine() {
  if (in_value_) {
    decided_ = true;
    return;
  }
  skipping_ = false;
  head_size_ = 0;
}

bool PlayLevelScanner::Feed(std::string_view block) {
  std::size_t i = 0;
  while (i < block.size() && !decided_) {
    if (after_cr_) {
      after_cr_ = false;
      if (block[i] == '\n') {
        ++i;
        continue;
      }
    }
    if (skipping_ || in_value_) {
      // Hand over everything up to the next line end or Ctrl-Z in one piece.
      std::size_t end = FindLineBreak(block, i);
      if (in_value_ && end > i) value_.Feed(block.substr(i, end - i));
      i = end;
      if (i == block.size()) break;
    } else {
      // The line's first bytes are matched as they come: the first one that differs from the
      // keyword makes it no header line, and the rest of it is passed over in one piece. No
      // byte of the keyword is a CR or a Ctrl-Z.
      while (i < block.size() && head_size_ < kKeywordSize &&
             AsciiLower(block[i]) == kKeyword[head_size_]) {
        ++head_size_;
        ++i;
      }
      if (head_size_ == kKeywordSize) {
        in_value_ = true;
        continue;
      }
      if (i == block.size()) break;
      if (block[i] != '\r' && block[i] != kCtrlZ) {
        skipping_ = true;
        continue;
      }
    }
    // A CR or a Ctrl-Z.
    if (block[i] == kCtrlZ) {
      // The text ends here, also inside a line.
      decided_ = true;
      break;
    }
    EndLine();
    after_cr_ = true;
    ++i;
  }
  return decided_;
}

int32_t PlayLevelScanner::Finish() const { return in_value_ ? value_.Result(0) : -1; }

void FeedChart(const TextServices& text, InputFile& file,
               const std::function<bool(std::string_view)>& feed, bool* waited) {
  char buffer[kChartBlockSize];
  for (;;) {
    ReadResult read = file.Read(buffer, sizeof buffer);
    if (read.waited && waited != nullptr) *waited = true;
    if (read.error == kErrorBrokenPipe) break;  // the end of the file, not a failure
    if (read.error != 0) throw IoError(text, read.error);
    if (read.bytes == 0) break;
    if (feed(std::string_view(buffer, read.bytes))) break;
  }
}

int32_t ReadChartLevel(const TextServices& text, InputFile& file, bool* has_level_line,
                       bool* waited) {
  PlayLevelScanner scanner;
  FeedChart(
      text, file, [&](std::string_view block) { return scanner.Feed(block); }, waited);
  if (has_level_line) *has_level_line = scanner.FoundHeader();
  return scanner.Finish();
}

}  // namespace lumwick
