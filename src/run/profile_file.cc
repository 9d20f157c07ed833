#include "run/profile_file.h"

#include <vector>

namespace lumwick {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

}  // namespace

std::optional<std::string> ReadProfileString(std::string_view file, std::string_view section,
                                             std::string_view key) {
  std::vector<Line> lines = SplitLines(file);
  Found found = Find(lines, section, key);
  if (found.key == nullptr) return std::nullopt;
  std::string_view value =
      Unquote(file.substr(found.key->value_start, found.key->content_end - found.key->value_start));
  return std::string(value.substr(0, kProfileValueMax));
}

bool CanWriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
  return IsWritableSection(section) && IsWritableKey(key) &&
         value.find_first_of("\r\n") == std::string_view::npos;
}

std::string WriteProfileString(std::string_view file, std::string_view section,
                               std::string_view key, std::string_view value) {
  if (!IsWritableSection(section) || !IsWritableKey(key)) return std::string(file);
  const std::string stored = StoredValue(value.substr(0, value.find_first_of("\r\n")));
  value = stored;

  std::vector<Line> lines = SplitLines(file);
  std::string_view eol = "\n";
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

}  // namespace lumwick
