// The chart header reader: its level is always the level reader's own (the same value, the
// same bytes read, in blocks of any size), and every text it gives turns back into the
// chart's bytes: it stands in the chart, and its decoded form, written back in the code page
// it was read in, is those bytes again.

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
#include "run/chart_header.h"
#include "run/header_encoding.h"
#include "run/play_level.h"

namespace {

// Hands out the chart in the given read sizes, then the end, counting what it handed out.
class ChoppyFile : public lumwick::InputFile {
 public:
  ChoppyFile(std::string_view bytes, const std::vector<std::size_t>& sizes)
      : bytes_(bytes), sizes_(sizes) {}
  lumwick::ReadResult Read(char* buffer, std::size_t size) override {
    std::size_t n = std::min({size, bytes_.size(), next_ < sizes_.size() ? sizes_[next_] : size});
    ++next_;
    if (n == 0 && !bytes_.empty()) n = 1;  // a zero read would be the end
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    read_ += n;
    return {n, 0};
  }
  std::size_t read() const { return read_; }

 private:
  std::string_view bytes_;
  const std::vector<std::size_t>& sizes_;
  std::size_t next_ = 0;
  std::size_t read_ = 0;
};

const lumwick::Platform& PlatformFor(int code_page) {
  static auto utf8 = std::make_unique<lumwick::posix::PosixPlatform>(65001, "en_US");
  static auto cp932 = std::make_unique<lumwick::posix::PosixPlatform>(932, "ja_JP");
  static auto cp1252 = std::make_unique<lumwick::posix::PosixPlatform>(1252, "en_US");
  return code_page == 932 ? *cp932 : code_page == 1252 ? *cp1252 : *utf8;
}

// The length of the UTF-8 character at `at` as the decoder writes them (well-formed), or 0.
std::size_t CharLength(std::string_view text, std::size_t at) {
  for (std::size_t length = 1; length <= 4 && at + length <= text.size(); ++length) {
    if (lumwick::IsUtf8(text.substr(at, length))) return length;
  }
  return 0;
}

// A decoded text written back in `code_page`: each character in its bytes there, each byte
// that stands for no character as it is.
std::string WrittenBack(std::string_view text, int code_page) {
  if (code_page == 65001) return std::string(text);
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharLength(text, at);
    if (length == 0) {
      bytes += text[at++];
      continue;
    }
    bytes += PlatformFor(code_page).FromUtf8(text.substr(at, length));
    at += length;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<std::size_t> splits;
  for (int n = input.ConsumeIntegralInRange(0, 16); n > 0; --n) {
    splits.push_back(input.ConsumeIntegralInRange<std::size_t>(0, 64));
  }
  const std::string chart = input.ConsumeRemainingBytesAsString();
  const lumwick::Platform& platform = PlatformFor(65001);

  ChoppyFile level_file(chart, splits);
  bool level_line = false;
  const int32_t level = lumwick::ReadChartLevel(platform, level_file, &level_line);
  ChoppyFile header_file(chart, splits);
  lumwick::HeaderTexts texts;
  bool header_level_line = false;
  if (lumwick::ReadChartHeader(platform, header_file, &texts, &header_level_line) != level ||
      header_level_line != level_line || header_file.read() != level_file.read()) {
    std::abort();
  }
  // In one block, the same texts.
  lumwick::ChartHeaderScanner whole;
  whole.Feed(chart);
  if (whole.Finish() != level || whole.FinishTexts() != texts) std::abort();

  for (const auto& field : texts.fields) {
    if (!field) continue;
    if (field->size() > lumwick::HeaderTexts::kMaxTextSize) std::abort();
    if (chart.find(*field) == std::string::npos) std::abort();
  }
  for (int run : {65001, 932, 1252}) {
    const lumwick::Platform& in = PlatformFor(run);
    const int code_page =
        lumwick::CodePageOf(lumwick::ChooseHeaderEncoding(texts, in.code_page()), in.code_page());
    for (const auto& field : texts.fields) {
      if (!field) continue;
      const std::string text = lumwick::DecodeHeaderText(in, code_page, *field);
      // Either its bytes as they stand, or the characters they decode to.
      if (text != *field && WrittenBack(text, code_page) != *field) std::abort();
    }
  }
  return 0;
}
