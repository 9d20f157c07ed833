// The profile-file writer and reader: what is written reads back, cut as the reader cuts
// it; every other key reads as before; writing twice changes nothing more; names that
// cannot be written leave the file as it was.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "run/profile_file.h"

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

  const std::string written = lumwick::WriteProfileString(file, section, key, value);
  const bool writable = lumwick::CanWriteProfileString(section, key, value);
  const bool names_writable = lumwick::CanWriteProfileString(section, key, "");
  if (!names_writable) {
    if (written != file) std::abort();  // nothing written, nothing changed
    return 0;
  }
  // The value up to its first line end, cut as a 2,048-byte buffer cuts it.
  const std::string stored = value.substr(0, value.find_first_of("\r\n"));
  if (writable != (stored == value)) std::abort();
  std::optional<std::string> read = lumwick::ReadProfileString(written, section, key);
  if (!read || *read != stored.substr(0, lumwick::kProfileValueMax)) std::abort();

  // Writing the same again changes nothing.
  if (lumwick::WriteProfileString(written, section, key, value) != written) std::abort();

  // Every other key reads as it did.
  std::vector<std::string> sections = {section}, keys = {key};
  NamesIn(file, &sections, &keys);
  for (const std::string& s : sections) {
    for (const std::string& k : keys) {
      if (SameName(s, section) && SameName(k, key)) continue;
      if (lumwick::ReadProfileString(written, s, k) != lumwick::ReadProfileString(file, s, k)) {
        std::abort();
      }
    }
  }
  return 0;
}
