#include "run/chart_header.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ascii_case.h"
#include "platform/platform.h"

namespace lumwick {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A keyword ("#" and lowercase ASCII letters), with its first eight
// bytes as one word (the first byte the lowest) for comparing them at once.
struct Keyword {
  std::string_view text;
  uint64_t word = 0;       // those bytes (zero after a shorter keyword's end)
  uint64_t case_bits = 0;  // the letter case bit of each of them that is a letter
  uint64_t mask = 0;       // all ones over them
  std::size_t size() const { return text.size(); }
};

constexpr Keyword MakeKeyword(std::string_view text) {
  Keyword keyword{text};
  for (std::size_t i = 0; i < text.size() && i < 8; ++i) {
    keyword.word |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    if (text[i] >= 'a' && text[i] <= 'z') keyword.case_bits |= uint64_t{0x20} << (8 * i);
    keyword.mask |= uint64_t{0xFF} << (8 * i);
  }
  return keyword;
}

constexpr Keyword kLevelKeyword = MakeKeyword("#playlevel");
// By HeaderTexts::Field.
constexpr Keyword kKeywords[HeaderTexts::kFieldCount] = {
    MakeKeyword("#title"), MakeKeyword("#subtitle"), MakeKeyword("#artist"), MakeKeyword("#genre")};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether `text` begins with `keyword`, its letters in either case: a byte with the letter
// case bit set is a keyword's letter only where it is that letter in one case or the other.
// Where the text has eight bytes, its first eight are compared at once.
bool BeginsWith(std::string_view text, const Keyword& keyword) {
  if (text.size() < keyword.size()) return false;
  std::size_t i = 1;
  if (text.size() >= 8) {
    uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, text.data(), 8);
    } else {
      for (int b = 7; b >= 0; --b) word = (word << 8) | static_cast<unsigned char>(text[b]);
    }
    if (((word | keyword.case_bits) & keyword.mask) != keyword.word) return false;
    i = 8;
  } else if (text[0] != keyword.text[0]) {
    return false;
  }
  for (; i < keyword.size(); ++i) {
    if ((text[i] | 0x20) != keyword.text[i]) return false;
  }
  return true;
}

// Where the line from `from` on ends in `block`: its first CR, LF or Ctrl-Z, or the block's
// end where it goes on. Every byte of the header passes here: sixteen at a time where the
// processor compares sixteen at once (SSE2, on every x86-64), else eight (a byte equal to one
// of the three is a zero byte of the word XORed with it, and the lowest such byte is found
// exactly).
std::size_t LineEnd(std::string_view block, std::size_t from) {
  const char* data = block.data();
  std::size_t at = from;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eof = _mm_set1_epi8(kCtrlZ);
  for (; at + 16 <= block.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i ends =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                     _mm_cmpeq_epi8(bytes, eof));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ends));
    if (mask != 0) return at + static_cast<std::size_t>(std::countr_zero(mask));
  }
#else
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  auto zero_bytes = [](uint64_t word) { return (word - kOnes) & ~word & kHighs; };
  if constexpr (std::endian::native == std::endian::little) {
    for (; at + 8 <= block.size(); at += 8) {
      uint64_t word;
      std::memcpy(&word, data + at, 8);
      const uint64_t ends = zero_bytes(word ^ (kOnes * '\r')) | zero_bytes(word ^ (kOnes * '\n')) |
                            zero_bytes(word ^ (kOnes * static_cast<unsigned char>(kCtrlZ)));
      if (ends != 0) return at + static_cast<std::size_t>(std::countr_zero(ends)) / 8;
    }
  }
#endif
  for (; at < block.size(); ++at) {
    const char c = data[at];
    if (c == '\r' || c == '\n' || c == kCtrlZ) return at;
  }
  return at;
}

}  // namespace

ChartHeaderScanner::ChartHeaderScanner(HeaderTexts* texts) : texts_(texts) {
  if (!texts_) {
    own_texts_ = std::make_unique<HeaderTexts>();
    texts_ = own_texts_.get();
  }
  // The strings keep their room for this chart's texts.
  for (auto& field : texts_->fields) {
    if (field) field->clear();
  }
  texts_->byte_order_mark = false;
  texts_->lf_only_level_line = false;
}

bool ChartHeaderScanner::Feed(std::string_view block) {
  if (stopped_) return level_.Feed(block);
  level_from_ = block.size();
  ScanTexts(block);
  // The level reader starts at the line where the texts stopped: every line before it began
  // no level line, and it begins where the level reader begins a line, so the reader's state
  // there is the one it starts in.
  return stopped_ && level_.Feed(block.substr(level_from_));
}

void ChartHeaderScanner::ScanTexts(std::string_view block) {
  const std::size_t n = block.size();
  std::size_t i = 0;
  while (i < n && !stopped_) {
    if (at_start_) {
      // The byte order mark, where the chart begins with it, belongs to no line; bytes that
      // began like it and then differ are the first line's.
      while (i < n && bom_matched_ < kByteOrderMark.size() &&
             block[i] == kByteOrderMark[bom_matched_]) {
        ++bom_matched_;
        ++i;
      }
      if (bom_matched_ < kByteOrderMark.size()) {
        if (i == n) break;  // the next block decides
        at_start_ = false;
        if (bom_matched_ > 0) TakeLine(kByteOrderMark, 0, bom_matched_);
      } else {
        at_start_ = false;
        texts_->byte_order_mark = true;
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
    // With every text found, at the start of a line that follows a CR (so the lines do not end
    // in LF alone), nothing more is to be learned: the level reader goes on from here.
    if (found_count_ == HeaderTexts::kFieldCount && line_start_ == LineStart::kAfterCr &&
        seen_cr_ && !decided_ && head_.empty()) {
      stopped_ = true;
      level_from_ = i;
      break;
    }
    const std::size_t end = LineEnd(block, i);
    if (!decided_ && head_.empty() && end < n) {
      // The whole line is in this block, as nearly every header line is: taken at once (only
      // a line that begins with "#" can be one that counts).
      if (end - i >= 2 && block[i] == '#') TakeWholeLine(block.substr(i, end - i));
      if (stopped_) {
        level_from_ = i;  // the level line
        break;
      }
    } else {
      TakeLine(block, i, end);
      if (end == n || stopped_) break;
      EndLine();
    }
    i = end;
    const char c = block[i++];
    if (c == kCtrlZ) {
      stopped_ = true;  // the text ends here
      level_from_ = end;
    } else if (c == '\r') {
      seen_cr_ = true;
      line_start_ = LineStart::kAfterCr;
      // An LF right after it belongs to the same line end.
      if (i == n) {
        after_cr_ = true;
      } else if (block[i] == '\n') {
        ++i;
      }
    } else {
      line_start_ = LineStart::kAfterLf;
    }
  }
}

int ChartHeaderScanner::FieldOf(std::string_view head) {
  if (head.size() < 2 || head[0] != '#') return -1;
  // Every keyword begins with "#", and they differ in their second byte: only the one it
  // names is compared.
  switch (AsciiLower(head[1])) {
    case 'p':
      if (head.size() >= kLevelKeyword.size() && BeginsWith(head, kLevelKeyword)) {
        if (line_start_ == LineStart::kAfterCr) {
          stopped_ = true;  // the level line: what follows it is not the header's
        } else if (line_start_ == LineStart::kAfterLf) {
          lf_level_line_ = true;
        }
      }
      return -1;
    case 't':
      return HeaderTexts::kTitle;
    case 's':
      return HeaderTexts::kSubtitle;
    case 'a':
      return HeaderTexts::kArtist;
    case 'g':
      return HeaderTexts::kGenre;
    default:
      return -1;
  }
}

void ChartHeaderScanner::TakeWholeLine(std::string_view line) {
  const int f = FieldOf(line);
  if (f < 0) return;
  const auto field = static_cast<std::size_t>(f);
  const Keyword& keyword = kKeywords[field];
  // The keyword ends where a blank or the line's end follows it ("#titles" is no title); the
  // first of each counts.
  if (found_[field] || !BeginsWith(line, keyword) ||
      (line.size() > keyword.size() && !IsBlank(line[keyword.size()]))) {
    return;
  }
  found_[field] = true;
  ++found_count_;
  // As TakeLine and EndLine take it: the blanks after the keyword passed over, the rest kept to
  // its first bytes, and the blanks that end those dropped.
  std::size_t from = keyword.size();
  while (from < line.size() && IsBlank(line[from])) ++from;
  std::string_view value = line.substr(from, HeaderTexts::kMaxTextSize);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  std::optional<std::string>& text = texts_->fields[field];
  if (text) {
    text->assign(value);
  } else {
    text.emplace(value);
  }
}

void ChartHeaderScanner::TakeLine(std::string_view block, std::size_t from, std::size_t end) {
  if (!decided_) {
    const std::size_t take = std::min(end - from, kHeadSize - head_.size());
    head_.append(block.substr(from, take));
    from += take;
    if (head_.size() < kHeadSize) return;
    Decide(head_, false);
    if (stopped_) {
      // The level line, its first bytes gathered here: the level reader takes them first.
      level_.Feed(head_);
      level_from_ = from;
      return;
    }
  }
  if (field_ >= 0) AppendValue(block.substr(from, end - from));
}

void ChartHeaderScanner::Decide(std::string_view head, bool line_ended) {
  decided_ = true;
  const int f = FieldOf(head);
  if (stopped_) return;
  if (f >= 0 && !found_[static_cast<std::size_t>(f)]) {
    const Keyword& keyword = kKeywords[f];
    // The keyword ends where a blank or the line's end follows it ("#titles" is no title).
    if (BeginsWith(head, keyword) &&
        (head.size() == keyword.size() ? line_ended : IsBlank(head[keyword.size()]))) {
      found_[static_cast<std::size_t>(f)] = true;  // the first of each counts
      ++found_count_;
      std::optional<std::string>& value = texts_->fields[static_cast<std::size_t>(f)];
      if (!value) value.emplace();
      field_ = f;
      in_blanks_ = true;
      AppendValue(head.substr(keyword.size()));
    }
  }
  if (!head_.empty()) head_.clear();
}

void ChartHeaderScanner::AppendValue(std::string_view bytes) {
  std::string& value = *texts_->fields[static_cast<std::size_t>(field_)];
  std::size_t from = 0;
  if (in_blanks_) {
    while (from < bytes.size() && IsBlank(bytes[from])) ++from;
    if (from < bytes.size()) in_blanks_ = false;
  }
  const std::size_t room = HeaderTexts::kMaxTextSize - value.size();
  value.append(bytes.substr(from, std::min(bytes.size() - from, room)));
}

void ChartHeaderScanner::EndLine() {
  if (!decided_) Decide(head_, true);
  if (field_ >= 0 && !stopped_) {
    std::string& value = *texts_->fields[static_cast<std::size_t>(field_)];
    while (!value.empty() && IsBlank(value.back())) value.pop_back();
  }
  decided_ = false;
  field_ = -1;
  in_blanks_ = false;
}

const HeaderTexts& ChartHeaderScanner::FinishTexts() {
  // A last line that the chart's end cut off counts as it stands.
  if (!stopped_ && (decided_ || !head_.empty())) EndLine();
  stopped_ = true;
  for (std::size_t f = 0; f < HeaderTexts::kFieldCount; ++f) {
    if (!found_[f]) texts_->fields[f].reset();
  }
  texts_->lf_only_level_line = lf_level_line_ && !seen_cr_ && !FoundHeader();
  return *texts_;
}

int32_t ReadChartHeader(const TextServices& text, InputFile& file, HeaderTexts* texts,
                        bool* has_level_line, bool* waited) {
  ChartHeaderScanner scanner(texts);
  FeedChart(
      text, file, [&](std::string_view block) { return scanner.Feed(block); }, waited);
  if (has_level_line) *has_level_line = scanner.FoundHeader();
  scanner.FinishTexts();
  return scanner.Finish();
}

}  // namespace lumwick
