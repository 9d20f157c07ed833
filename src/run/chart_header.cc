#include "run/chart_header.h"

#include <algorithm>
#include <utility>

#include "platform/platform.h"
#include "read_ahead/chart_block.h"
#include "run/errors.h"

namespace lumwick {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLevelKeyword = "#playlevel";
// By HeaderTexts::Field.
constexpr std::string_view kKeywords[HeaderTexts::kFieldCount] = {"#title", "#subtitle", "#artist",
                                                                  "#genre"};

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether `text` begins with `keyword` (lowercase ASCII), ASCII letters in either case.
bool BeginsWith(std::string_view text, std::string_view keyword) {
  if (text.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (AsciiLower(text[i]) != keyword[i]) return false;
  }
  return true;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == kCtrlZ; }

}  // namespace

bool ChartHeaderScanner::Feed(std::string_view block) {
  std::size_t i = 0;
  while (i < block.size() && !stopped_) {
    if (at_start_) {
      // The byte order mark, where the chart begins with it, belongs to no line; bytes that
      // began like it and then differ are the first line's.
      while (i < block.size() && bom_matched_ < kByteOrderMark.size() &&
             block[i] == kByteOrderMark[bom_matched_]) {
        ++bom_matched_;
        ++i;
      }
      if (bom_matched_ < kByteOrderMark.size()) {
        if (i == block.size()) break;  // the next block decides
        const std::size_t matched = bom_matched_;
        at_start_ = false;
        TakeLine(kByteOrderMark, 0, matched);
      } else {
        at_start_ = false;
        texts_.byte_order_mark = true;
        line_start_ = LineStart::kAfterMark;  // the game reads it as the line's first bytes
      }
      continue;
    }
    if (after_cr_) {
      after_cr_ = false;
      if (block[i] == '\n') {
        ++i;
        continue;
      }
    }
    std::size_t end = i;
    while (end < block.size() && !IsLineEnd(block[end])) ++end;
    TakeLine(block, i, end);
    i = end;
    if (i == block.size() || stopped_) break;
    const char c = block[i++];
    EndLine();
    if (c == kCtrlZ) {
      stopped_ = true;  // the text ends here
    } else if (c == '\r') {
      seen_cr_ = true;
      after_cr_ = true;
      line_start_ = LineStart::kAfterCr;
    } else {
      line_start_ = LineStart::kAfterLf;
    }
    // With every text found and a CR met (so the lines do not end in LF alone), nothing
    // more is to be learned.
    bool all = seen_cr_;
    for (const auto& field : texts_.fields) all = all && field.has_value();
    if (all) stopped_ = true;
  }
  return level_.Feed(block);
}

void ChartHeaderScanner::TakeLine(std::string_view block, std::size_t from, std::size_t end) {
  if (!decided_) {
    while (from < end && head_.size() < kHeadSize) head_.push_back(block[from++]);
    if (head_.size() < kHeadSize) return;
    DecideLine(false);
    if (stopped_) return;
  }
  if (field_ < 0) return;
  std::string& value = *texts_.fields[static_cast<std::size_t>(field_)];
  if (in_blanks_) {
    while (from < end && IsBlank(block[from])) ++from;
    if (from < end) in_blanks_ = false;
  }
  const std::size_t room = HeaderTexts::kMaxTextSize - value.size();
  value.append(block.substr(from, std::min(end - from, room)));
}

void ChartHeaderScanner::DecideLine(bool line_ended) {
  decided_ = true;
  const std::string head = std::move(head_);
  head_.clear();
  if (head.size() == kLevelKeyword.size() && BeginsWith(head, kLevelKeyword)) {
    if (line_start_ == LineStart::kAfterCr) {
      stopped_ = true;  // the level line: what follows it is not the header's
      return;
    }
    if (line_start_ == LineStart::kAfterLf) lf_level_line_ = true;
  }
  for (std::size_t f = 0; f < HeaderTexts::kFieldCount; ++f) {
    const std::string_view keyword = kKeywords[f];
    if (!BeginsWith(head, keyword)) continue;
    // The keyword ends where a blank or the line's end follows it ("#titles" is no title).
    if (head.size() == keyword.size() ? !line_ended : !IsBlank(head[keyword.size()])) continue;
    if (texts_.fields[f]) return;  // the first of each counts
    texts_.fields[f].emplace();
    field_ = static_cast<int>(f);
    in_blanks_ = true;
    TakeLine(head, keyword.size(), head.size());
    return;
  }
}

void ChartHeaderScanner::EndLine() {
  if (!decided_) DecideLine(true);
  if (field_ >= 0 && !stopped_) {
    std::string& value = *texts_.fields[static_cast<std::size_t>(field_)];
    while (!value.empty() && IsBlank(value.back())) value.pop_back();
  }
  decided_ = false;
  field_ = -1;
  in_blanks_ = false;
}

HeaderTexts ChartHeaderScanner::TakeTexts() {
  // A last line that the chart's end cut off counts as it stands.
  if (!stopped_ && (decided_ || !head_.empty())) EndLine();
  stopped_ = true;
  texts_.lf_only_level_line = lf_level_line_ && !seen_cr_ && !FoundHeader();
  return std::move(texts_);
}

int32_t ReadChartHeader(const TextServices& text, InputFile& file, HeaderTexts* texts,
                        bool* has_level_line, bool* waited) {
  ChartHeaderScanner scanner;
  char buffer[kChartBlockSize];
  for (;;) {
    ReadResult read = file.Read(buffer, sizeof buffer);
    if (read.waited && waited != nullptr) *waited = true;
    if (read.error == kErrorBrokenPipe) break;  // the end of the file, not a failure
    if (read.error != 0) throw IoError(text, read.error);
    if (read.bytes == 0) break;
    if (scanner.Feed(std::string_view(buffer, read.bytes))) break;
  }
  if (has_level_line) *has_level_line = scanner.FoundHeader();
  *texts = scanner.TakeTexts();
  return scanner.Finish();
}

}  // namespace lumwick
