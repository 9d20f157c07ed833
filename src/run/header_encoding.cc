#include "run/header_encoding.h"

#include <utility>
#include <vector>

#include "platform/platform.h"
#include "run/utf8.h"

namespace lumwick {

namespace {

constexpr int kUtf8CodePage = 65001;
constexpr int kShiftJisCodePage = 932;

bool IsAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool In(unsigned value, unsigned low, unsigned high) { return value >= low && value <= high; }

// The length of the well-formed UTF-8 character at `at`, or 0 where the bytes there are none.
std::size_t Utf8CharLength(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t i) {
    return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u;
  };
  const unsigned first = byte(0);
  if (first < 0x80) return at < bytes.size() ? 1 : 0;
  if (In(first, 0xC2, 0xDF)) return In(byte(1), 0x80, 0xBF) ? 2 : 0;
  if (In(first, 0xE0, 0xEF)) {
    const unsigned low = first == 0xE0 ? 0xA0 : 0x80, high = first == 0xED ? 0x9F : 0xBF;
    return In(byte(1), low, high) && In(byte(2), 0x80, 0xBF) ? 3 : 0;
  }
  if (In(first, 0xF0, 0xF4)) {
    const unsigned low = first == 0xF0 ? 0x90 : 0x80, high = first == 0xF4 ? 0x8F : 0xBF;
    return In(byte(1), low, high) && In(byte(2), 0x80, 0xBF) && In(byte(3), 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The length of the Shift-JIS character at `at` by its layout (see IsShiftJis), or 0 where
// the bytes there are none.
std::size_t ShiftJisCharLength(std::string_view bytes, std::size_t at) {
  const auto byte = static_cast<unsigned char>(bytes[at]);
  if (byte < 0x80 || In(byte, 0xA1, 0xDF)) return 1;
  if (!In(byte, 0x81, 0x9F) && !In(byte, 0xE0, 0xFC)) return 0;
  if (at + 1 == bytes.size()) return 0;
  const auto second = static_cast<unsigned char>(bytes[at + 1]);
  return In(second, 0x40, 0x7E) || In(second, 0x80, 0xFC) ? 2 : 0;
}

// Shift-JIS decoded as DecodeExactly does, but for the bytes that its layout gives no
// character, which are kept whatever the system makes of them (Windows reads 0x80 as U+0080,
// and 0xA0 and 0xFD to 0xFF as characters of its own; ICU reads none of them): so that every
// system decodes a chart alike.
std::u16string DecodeShiftJis(const TextServices& services, std::string_view bytes) {
  std::u16string units;
  std::size_t run = 0;  // where the characters not yet decoded begin
  for (std::size_t at = 0; at <= bytes.size();) {
    const std::size_t length = at < bytes.size() ? ShiftJisCharLength(bytes, at) : 0;
    if (length != 0) {
      at += length;
      continue;
    }
    if (at > run) units += services.DecodeExactly(kShiftJisCodePage, bytes.substr(run, at - run));
    if (at < bytes.size()) units.push_back(ByteMark(static_cast<unsigned char>(bytes[at])));
    run = ++at;
  }
  return units;
}

// Every byte below 0x80 that is a character of its own read as that ASCII character, whatever
// the system makes of it (IBM's tables, which ICU follows, swap three control characters):
// `units` is what DecodeExactly made of `bytes` in `code_page_id`.
void AsciiAsItself(int code_page_id, std::string_view bytes, std::u16string* units) {
  const CodePage code_page = CodePageFor(code_page_id);
  std::size_t unit = 0;
  for (std::size_t at = 0; at < bytes.size() && unit < units->size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (code_page.IsLeadByte(byte) && at + 1 < bytes.size()) {
      // One character, or two units for its two bytes: the lead byte's mark, and the second
      // byte's mark or (where the pair is no character by Shift-JIS's layout) its character.
      const auto second = static_cast<unsigned char>(bytes[at + 1]);
      if ((*units)[unit] == ByteMark(byte)) {
        if (second < 0x80 && unit + 1 < units->size()) (*units)[unit + 1] = second;
        unit += 2;
      } else {
        ++unit;
      }
      at += 2;
      continue;
    }
    if (byte < 0x80) (*units)[unit] = byte;
    // A character of one byte is one unit: none of these code pages has one beyond U+FFFF.
    ++unit;
    ++at;
  }
}

// Whether `bytes` is characters from end to end, each as long as `char_length` says (0 where
// no character of the encoding begins).
bool AllCharacters(std::string_view bytes,
                   std::size_t (*char_length)(std::string_view bytes, std::size_t at)) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = char_length(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace

bool IsUtf8(std::string_view bytes) { return AllCharacters(bytes, Utf8CharLength); }

bool IsShiftJis(std::string_view bytes) { return AllCharacters(bytes, ShiftJisCharLength); }

HeaderEncoding ChooseHeaderEncoding(const HeaderTexts& texts, const CodePage& run) {
  if (texts.byte_order_mark) return HeaderEncoding::kUtf8;
  bool utf8 = true, beyond_ascii = false, shift_jis = true;
  for (const auto& field : texts.fields) {
    if (!field) continue;
    if (IsAscii(*field)) continue;
    beyond_ascii = true;
    utf8 = utf8 && IsUtf8(*field);
    shift_jis = shift_jis && IsShiftJis(*field);
  }
  if (beyond_ascii && utf8) return HeaderEncoding::kUtf8;
  if (run.double_byte()) return HeaderEncoding::kRunCodePage;
  if (beyond_ascii && shift_jis) return HeaderEncoding::kShiftJis;
  return HeaderEncoding::kRunCodePage;
}

int CodePageOf(HeaderEncoding encoding, const CodePage& run) {
  switch (encoding) {
    case HeaderEncoding::kUtf8:
      return kUtf8CodePage;
    case HeaderEncoding::kShiftJis:
      return kShiftJisCodePage;
    case HeaderEncoding::kRunCodePage:
      break;
  }
  return run.id;
}

std::string DecodeHeaderText(const TextServices& services, int code_page_id,
                             std::string_view bytes) {
  // UTF-8 is taken as it stands, the bytes of what is no UTF-8 with it; so is ASCII, which
  // every code page here holds as UTF-8 does.
  if (code_page_id == kUtf8CodePage || IsAscii(bytes)) return std::string(bytes);
  std::u16string units = code_page_id == kShiftJisCodePage
                             ? DecodeShiftJis(services, bytes)
                             : services.DecodeExactly(code_page_id, bytes);
  AsciiAsItself(code_page_id, bytes, &units);
  std::string text;
  text.reserve(units.size() * 3);
  std::vector<std::size_t> kept;  // where the bytes that stand for no character lie in `text`
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDCFF) {
      kept.push_back(text.size());
      text.push_back(static_cast<char>(c - 0xDC00));
      continue;
    }
    AppendUtf8(c, &text);
  }
  // A kept byte must not begin a UTF-8 character with the bytes after it: the text would
  // read as another. (The characters decoded are whole UTF-8 ones, so none of them reaches
  // into a kept byte; an ASCII byte is itself either way.)
  for (std::size_t at : kept) {
    if (static_cast<unsigned char>(text[at]) >= 0x80 && Utf8CharLength(text, at) != 0) {
      return std::string(bytes);
    }
  }
  return text;
}

ChartTitles DecodeHeaderTexts(const TextServices& services, const HeaderTexts& texts) {
  const int code_page_id =
      CodePageOf(ChooseHeaderEncoding(texts, services.code_page()), services.code_page());
  ChartTitles titles;
  std::optional<std::string>* out[HeaderTexts::kFieldCount] = {&titles.title, &titles.subtitle,
                                                               &titles.artist, &titles.genre};
  for (std::size_t f = 0; f < HeaderTexts::kFieldCount; ++f) {
    if (texts.fields[f]) *out[f] = DecodeHeaderText(services, code_page_id, *texts.fields[f]);
  }
  return titles;
}

}  // namespace lumwick
