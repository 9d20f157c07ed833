// The chart reader: fed in random blocks it must answer as when fed the whole chart, and
// as a model written from the line rules; ReadChartLevel over a file that hands out random
// short reads must agree too.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "run/int_from_text.h"
#include "run/play_level.h"

namespace {

// The rules: the text ends before its first Ctrl-Z; a line ends at CR, an LF right after
// the CR going with it; a lone LF is an ordinary byte. The first line whose first ten bytes,
// lowered, are "#playlevel" decides: ParseInt32Or of the rest with fallback 0. No such line:
// -1.
int32_t Model(const lumwick::Platform& platform, std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  while (!text.empty()) {
    std::size_t end = text.find('\r');
    std::string_view line = text.substr(0, end);
    if (line.size() >= 10 && platform.Lowercase(line.substr(0, 10)) == "#playlevel") {
      return lumwick::ParseInt32Or(line.substr(10), 0);
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    if (!text.empty() && text[0] == '\n') text.remove_prefix(1);
  }
  return -1;
}

// Hands out the chart in the given read sizes, then the end.
class ChoppyFile : public lumwick::InputFile {
 public:
  ChoppyFile(std::string_view bytes, std::vector<std::size_t> sizes)
      : bytes_(bytes), sizes_(std::move(sizes)) {}
  lumwick::ReadResult Read(char* buffer, std::size_t size) override {
    std::size_t n = std::min({size, bytes_.size(), next_ < sizes_.size() ? sizes_[next_] : size});
    ++next_;
    if (n == 0 && !bytes_.empty()) n = 1;  // a zero read would be the end
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return {n, 0};
  }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> sizes_;
  std::size_t next_ = 0;
};

const lumwick::Platform& PlatformFor(int which) {
  static auto utf8 = std::make_unique<lumwick::posix::PosixPlatform>(65001, "en_US");
  static auto cp932 = std::make_unique<lumwick::posix::PosixPlatform>(932, "ja_JP");
  return which == 0 ? *utf8 : *cp932;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<std::size_t> splits;
  for (int n = input.ConsumeIntegralInRange(0, 16); n > 0; --n) {
    splits.push_back(input.ConsumeIntegralInRange<std::size_t>(0, 64));
  }
  const std::string chart = input.ConsumeRemainingBytesAsString();

  lumwick::PlayLevelScanner whole;
  whole.Feed(chart);
  const int32_t expected = whole.Finish();
  for (int which = 0; which < 2; ++which) {
    if (Model(PlatformFor(which), chart) != expected) std::abort();
  }

  lumwick::PlayLevelScanner pieces;
  std::size_t at = 0;
  for (std::size_t i = 0; at < chart.size(); ++i) {
    std::size_t n = splits.empty() ? 1 : std::max<std::size_t>(1, splits[i % splits.size()]);
    if (pieces.Feed(std::string_view(chart).substr(at, n))) break;  // decided: no more bytes
    at += n;
  }
  if (pieces.Finish() != expected) std::abort();

  ChoppyFile file(chart, splits);
  if (lumwick::ReadChartLevel(PlatformFor(0), file) != expected) std::abort();
  return 0;
}
