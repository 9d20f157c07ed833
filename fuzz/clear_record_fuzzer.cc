// The clear record: its lines against a second splitter written from the rules, and the
// sorted clear list's answers against a search of every line, in UTF-8 and in code page 932.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "run/clear_list.h"

namespace {

// The rules: the text ends at its first NUL; CR LF, a lone CR and a lone LF each end one
// line; a last line without a line end counts; a line end at the very end adds no line.
std::vector<std::string_view> ModelLines(std::string_view record) {
  std::vector<std::string_view> lines;
  record = record.substr(0, record.find('\0'));
  while (!record.empty()) {
    std::size_t end = record.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      lines.push_back(record);
      break;
    }
    lines.push_back(record.substr(0, end));
    std::size_t ending = record.substr(end, 2) == "\r\n" ? 2 : 1;
    record.remove_prefix(end + ending);
  }
  return lines;
}

lumwick::Platform& PlatformFor(bool shift_jis) {
  static auto utf8 = std::make_unique<lumwick::posix::PosixPlatform>(65001, "en_US");
  static auto cp932 = std::make_unique<lumwick::posix::PosixPlatform>(932, "ja_JP");
  return shift_jis ? *cp932 : *utf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool shift_jis = input.ConsumeBool();
  const std::string game_dir = input.ConsumeRandomLengthString(24);
  const std::string probe = input.ConsumeRandomLengthString(40);
  const std::string record = input.ConsumeRemainingBytesAsString();

  const std::vector<std::string_view> lines = lumwick::SplitClearRecord(record);
  if (lines != ModelLines(record)) std::abort();
  if (lines.size() > 64) return 0;  // keys are slow; enough to check the splitter

  const lumwick::Platform& platform = PlatformFor(shift_jis);
  lumwick::ClearList list(platform, record, game_dir);
  if (list.size() != lines.size()) std::abort();

  // The answer for a path: does any line, joined to the game directory, compare equal?
  std::vector<std::string> keys;
  for (std::string_view line : lines) {
    keys.push_back(platform.CompareKey(game_dir + "\\" + std::string(line)));
  }
  auto expected = [&](const std::string& path) {
    std::string key = platform.CompareKey(path);
    for (const std::string& k : keys) {
      if (k == key) return true;
    }
    return false;
  };
  // Every line is found as the walk would look it up, lowercased, and as written.
  for (std::string_view line : lines) {
    std::string path = game_dir + "\\" + std::string(line);
    if (!list.Contains(path)) std::abort();
    std::string lowered = game_dir + "\\" + platform.Lowercase(line);
    if (list.Contains(lowered) != expected(lowered)) std::abort();
  }
  // Paths that are not the lines: the probe below the game directory, in other cases, and
  // as it stands.
  for (const std::string& path :
       {game_dir + "\\" + probe, platform.Lowercase(game_dir) + "\\" + probe, probe,
        platform.Lowercase(game_dir + "\\" + probe)}) {
    if (list.Contains(path) != expected(path)) std::abort();
  }
  return 0;
}
