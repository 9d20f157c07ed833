#include "app/profile_file.h"

#include <algorithm>
#include <vector>

#include "platform/ascii_case.h"
#include "run/utf8.h"

namespace lumwick {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

enum class LineKind { kOther, kSection, kKey };

// One line of the file, as offsets into it.
struct Line {
  std::size_t start = 0;
  std::size_t content_end = 0;  // before the line end
  std::size_t end = 0;          // after the line end
  LineKind kind = LineKind::kOther;
  std::string_view name;        // the section's or the key's name
  std::size_t value_start = 0;  // key lines: after the "="
};

Line ParseLine(std::string_view file, std::size_t start, std::size_t content_end, std::size_t end) {
  Line line;
  line.start = start;
  line.content_end = content_end;
  line.end = end;
  std::string_view text = file.substr(start, content_end - start);
  std::string_view trimmed = Trim(text);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return line;
  if (trimmed.front() == '[') {
    std::size_t close = trimmed.find(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::kSection;
      line.name = Trim(trimmed.substr(1, close - 1));
    }
    return line;
  }
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = LineKind::kKey;
  line.name = Trim(text.substr(0, equals));
  line.value_start = start + equals + 1;
  return line;
}

std::vector<Line> SplitLines(std::string_view file) {
  std::vector<Line> lines;
  std::size_t start = file.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
  while (start < file.size()) {
    std::size_t lf = file.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? file.size() : lf + 1;
    std::size_t content_end = lf == std::string_view::npos ? file.size() : lf;
    if (content_end > start && lf != std::string_view::npos && file[content_end - 1] == '\r') {
      --content_end;
    }
    lines.push_back(ParseLine(file, start, content_end, end));
    start = end;
  }
  return lines;
}

// Where the key stands in the file: its line, and the section it belongs to.
struct Found {
  const Line* key = nullptr;
  const Line* first_section = nullptr;  // the first header of the section's name
  const Line* insert_after = nullptr;   // the last key line of that section, or its header
};

Found Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Found found;
  bool in_section = false;
  bool in_first_section = false;
  for (const Line& line : lines) {
    if (line.kind == LineKind::kSection) {
      in_section = SameName(line.name, section);
      in_first_section = in_section && found.first_section == nullptr;
      if (in_first_section) {
        found.first_section = &line;
        found.insert_after = &line;
      }
    } else if (line.kind == LineKind::kKey && in_section) {
      if (SameName(line.name, key)) {
        found.key = &line;
        return found;
      }
      if (in_first_section) found.insert_after = &line;
    }
  }
  return found;
}

// The line end to add after a last line that has none. A CR at its end belongs to the line
// (only a CR right before an LF is part of a line end) and must stay there.
std::string_view EndForLastLine(std::string_view file, std::string_view eol) {
  return !file.empty() && file.back() == '\r' ? std::string_view("\r\n") : eol;
}

bool IsWritableName(std::string_view name) {
  return !name.empty() && Trim(name).size() == name.size() &&
         name.find_first_of("\r\n") == std::string_view::npos;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// A value as Windows' profile functions read it: blanks and tabs around it dropped, then one
// pair of matching quotes around it.
std::string_view Unquote(std::string_view value) {
  value = Trim(value);
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// The value as it must stand in the file to read back exactly: in quotes when reading would
// otherwise drop blanks or quotes around it.
std::string StoredValue(std::string_view value) {
  if (Unquote(value).size() == value.size()) return std::string(value);
  return "\"" + std::string(value) + "\"";
}

bool IsWritableSection(std::string_view section) {
  return IsWritableName(section) && section.find(']') == std::string_view::npos;
}

bool IsWritableKey(std::string_view key) {
  return IsWritableName(key) && key.find('=') == std::string_view::npos && key.front() != '[' &&
         key.front() != ';' && key.front() != '#';
}

// The whole value, uncut.
std::optional<std::string_view> FindValue(std::string_view file, std::string_view section,
                                          std::string_view key) {
  std::vector<Line> lines = SplitLines(file);
  Found found = Find(lines, section, key);
  if (found.key == nullptr) return std::nullopt;
  return Unquote(
      file.substr(found.key->value_start, found.key->content_end - found.key->value_start));
}

// The file with the key set; the names are writable.
std::string SetValue(std::string_view file, std::string_view section, std::string_view key,
                     std::string_view value, std::string_view new_file_eol) {
  const std::string stored = StoredValue(value.substr(0, value.find_first_of("\r\n")));
  value = stored;

  std::vector<Line> lines = SplitLines(file);
  std::string_view eol = new_file_eol;
  for (const Line& line : lines) {
    if (line.end > line.content_end) {
      eol = file.substr(line.content_end, line.end - line.content_end);
      break;
    }
  }
  std::string key_line = std::string(key) + "=" + std::string(value);

  Found found = Find(lines, section, key);
  std::string result;
  if (found.key != nullptr) {
    result.append(file.substr(0, found.key->value_start));
    result.append(value);
    result.append(file.substr(found.key->content_end));
  } else if (found.insert_after != nullptr) {
    const Line& after = *found.insert_after;
    result.append(file.substr(0, after.end));
    if (after.end == after.content_end) result.append(EndForLastLine(file, eol));  // last line
    result.append(key_line).append(eol);
    result.append(file.substr(after.end));
  } else {
    result.append(file);
    if (!file.empty() && file.back() != '\n' && file != kBom) {
      result.append(EndForLastLine(file, eol));
    }
    result.append("[").append(section).append("]").append(eol);
    result.append(key_line).append(eol);
  }
  return result;
}

// UTF-16 by hand: the run has no converter of its own for it, and one from the system would
// not give back a surrogate without its pair, which must be written back as it was.
enum class Utf16Order { kNone, kLittleEndian, kBigEndian };

Utf16Order Utf16OrderOf(std::string_view file) {
  if (file.starts_with("\xFF\xFE")) return Utf16Order::kLittleEndian;
  if (file.starts_with("\xFE\xFF")) return Utf16Order::kBigEndian;
  return Utf16Order::kNone;
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-16 code units (after the byte order mark; an odd last byte is no unit) as UTF-8. A
// surrogate without its pair takes the three bytes its value would take as a character, so
// that it comes back unchanged.
std::string Utf16ToUtf8(std::string_view bytes, Utf16Order order) {
  auto unit = [&](std::size_t i) -> char32_t {
    auto first = static_cast<unsigned char>(bytes[2 * i]);
    auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    return order == Utf16Order::kLittleEndian ? first | second << 8 : first << 8 | second;
  };
  std::string utf8;
  const std::size_t count = bytes.size() / 2;
  for (std::size_t i = 0; i < count; ++i) {
    char32_t c = unit(i);
    if (IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(unit(i + 1))) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
    }
    AppendUtf8(c, &utf8);
  }
  return utf8;
}

// The length of the character at `at` of UTF-8 in the form Utf16ToUtf8 gives (surrogates
// allowed), and its value; 0 when the bytes there are none.
std::size_t DecodeUtf8(std::string_view utf8, std::size_t at, char32_t* c) {
  auto byte = [&](std::size_t i) -> char32_t {
    return at + i < utf8.size() ? static_cast<unsigned char>(utf8[at + i]) : 0;
  };
  auto follows = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  char32_t first = byte(0);
  if (first < 0x80) {
    *c = first;
    return 1;
  }
  if (first >= 0xC2 && first <= 0xDF && follows(1)) {
    *c = (first & 0x1F) << 6 | (byte(1) & 0x3F);
    return 2;
  }
  if (first >= 0xE0 && first <= 0xEF && follows(1) && follows(2) &&
      (first != 0xE0 || byte(1) >= 0xA0)) {
    *c = (first & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    return 3;
  }
  if (first >= 0xF0 && first <= 0xF4 && follows(1) && follows(2) && follows(3) &&
      (first != 0xF0 || byte(1) >= 0x90) && (first != 0xF4 || byte(1) <= 0x8F)) {
    *c = (first & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    return 4;
  }
  return 0;
}

// Back to UTF-16 code units; a byte that starts no character becomes U+FFFD.
std::string Utf8ToUtf16(std::string_view utf8, Utf16Order order) {
  std::string bytes;
  auto put = [&](char32_t unit) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes.push_back(order == Utf16Order::kLittleEndian ? low : high);
    bytes.push_back(order == Utf16Order::kLittleEndian ? high : low);
  };
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c = 0xFFFD;
    std::size_t length = DecodeUtf8(utf8, at, &c);
    at += length == 0 ? 1 : length;
    if (length == 0) c = 0xFFFD;
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return bytes;
}

}  // namespace

std::optional<std::string> ReadProfileString(std::string_view file, std::string_view section,
                                             std::string_view key,
                                             const ProfileCodePage& code_page) {
  std::optional<std::string> value;
  Utf16Order order = Utf16OrderOf(file);
  if (order == Utf16Order::kNone) {
    std::optional<std::string_view> found = FindValue(file, section, key);
    if (found) value = std::string(*found);
  } else {
    std::string text = Utf16ToUtf8(file.substr(2), order);
    std::optional<std::string_view> found =
        FindValue(text, code_page.to_utf8(section), code_page.to_utf8(key));
    if (found) value = code_page.from_utf8(*found);
  }
  // Cut as the code page's bytes fill the buffer.
  if (value) value->resize(std::min(value->size(), kProfileValueMax));
  return value;
}

bool CanWriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
  return IsWritableSection(section) && IsWritableKey(key) &&
         value.find_first_of("\r\n") == std::string_view::npos;
}

std::string WriteProfileString(std::string_view file, std::string_view section,
                               std::string_view key, std::string_view value,
                               std::string_view new_file_eol, const ProfileCodePage& code_page) {
  if (!IsWritableSection(section) || !IsWritableKey(key)) return std::string(file);
  Utf16Order order = Utf16OrderOf(file);
  if (order == Utf16Order::kNone) return SetValue(file, section, key, value, new_file_eol);
  // In UTF-16 throughout, byte order mark and line ends as they were; an odd last byte, which
  // is no character, stays last.
  std::string_view units = file.substr(2, (file.size() - 2) / 2 * 2);
  std::string text =
      SetValue(Utf16ToUtf8(units, order), code_page.to_utf8(section), code_page.to_utf8(key),
               code_page.to_utf8(value.substr(0, value.find_first_of("\r\n"))), new_file_eol);
  return std::string(file.substr(0, 2)) + Utf8ToUtf16(text, order) +
         std::string(file.substr(2 + units.size()));
}

}  // namespace lumwick
