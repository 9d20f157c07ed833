// The profile-file writer and reader: what is written reads back, cut as the reader cuts
// it; every other key reads as before; writing twice changes nothing more; names that
// cannot be written leave the file as it was. Files in UTF-16 (a byte order mark first) are
// converted to a code page that holds every byte, Latin-1, so that the same holds for them.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/profile_file.h"

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Latin-1: each byte is the character of its value.
std::string Latin1ToUtf8(std::string_view text) {
  std::string utf8;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

std::string Utf8ToLatin1(std::string_view utf8) {
  std::string text;
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x80) {
      text += utf8[at];
    } else if ((byte == 0xC2 || byte == 0xC3) && at + 1 < utf8.size()) {
      text += static_cast<char>((byte & 0x03) << 6 | (utf8[++at] & 0x3F));
    } else {
      text += '?';  // beyond Latin-1: the rest of its bytes follow as '?' too
    }
  }
  return text;
}

const lumwick::ProfileCodePage kLatin1 = {Latin1ToUtf8, Utf8ToLatin1};

// A UTF-16 file's text in Latin-1 ('?' for what lies beyond), so that its names can be
// picked; other files as they are.
std::string TextOf(std::string_view file) {
  const bool little = file.starts_with("\xFF\xFE"), big = file.starts_with("\xFE\xFF");
  if (!little && !big) return std::string(file);
  std::string text;
  for (std::size_t at = 2; at + 1 < file.size(); at += 2) {
    auto first = static_cast<unsigned char>(file[at]);
    auto second = static_cast<unsigned char>(file[at + 1]);
    unsigned unit = little ? first | second << 8 : first << 8 | second;
    text += unit < 0x100 ? static_cast<char>(unit) : '?';
  }
  return text;
}

// Names that stand in the file, roughly as a reader would see them: enough to pick other
// keys to check.
void NamesIn(std::string_view file, std::vector<std::string>* sections,
             std::vector<std::string>* keys) {
  std::size_t start = 0;
  while (start < file.size() && sections->size() + keys->size() < 24) {
    std::size_t end = file.find('\n', start);
    std::string_view line = file.substr(start, end == std::string_view::npos ? end : end - start);
    std::string_view trimmed = Trim(line);
    if (!trimmed.empty() && trimmed.front() == '[') {
      std::size_t close = trimmed.find(']');
      if (close != std::string_view::npos) {
        sections->emplace_back(Trim(trimmed.substr(1, close - 1)));
      }
    } else if (std::size_t equals = line.find('='); equals != std::string_view::npos) {
      keys->emplace_back(Trim(line.substr(0, equals)));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string section = input.ConsumeRandomLengthString(16);
  const std::string key = input.ConsumeRandomLengthString(16);
  const std::string value = input.ConsumeRandomLengthString(3000);
  const std::string file = input.ConsumeRemainingBytesAsString();

  const std::string written = lumwick::WriteProfileString(file, section, key, value, "\n", kLatin1);
  const bool writable = lumwick::CanWriteProfileString(section, key, value);
  const bool names_writable = lumwick::CanWriteProfileString(section, key, "");
  if (!names_writable) {
    if (written != file) std::abort();  // nothing written, nothing changed
    return 0;
  }
  // The value up to its first line end, cut as a 2,048-byte buffer cuts it.
  const std::string stored = value.substr(0, value.find_first_of("\r\n"));
  if (writable != (stored == value)) std::abort();
  std::optional<std::string> read = lumwick::ReadProfileString(written, section, key, kLatin1);
  if (!read || *read != stored.substr(0, lumwick::kProfileValueMax)) std::abort();

  // Writing the same again changes nothing.
  if (lumwick::WriteProfileString(written, section, key, value, "\n", kLatin1) != written) {
    std::abort();
  }
  // A file in UTF-16 stays in it, in its byte order.
  if ((file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF")) &&
      written.substr(0, 2) != file.substr(0, 2)) {
    std::abort();
  }

  // Every other key reads as it did.
  std::vector<std::string> sections = {section}, keys = {key};
  NamesIn(TextOf(file), &sections, &keys);
  for (const std::string& s : sections) {
    for (const std::string& k : keys) {
      if (SameName(s, section) && SameName(k, key)) continue;
      if (lumwick::ReadProfileString(written, s, k, kLatin1) !=
          lumwick::ReadProfileString(file, s, k, kLatin1)) {
        std::abort();
      }
    }
  }
  return 0;
}
