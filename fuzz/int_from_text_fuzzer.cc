// ParseInt32Or against a model written straight from its rules, and the streaming IntParser
// fed in random pieces against ParseInt32Or.

#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "run/int_from_text.h"

namespace {

bool AllOf(std::string_view text, bool (*pred)(char)) {
  for (char c : text) {
    if (!pred(c)) return false;
  }
  return true;
}

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The rules: bytes up to the first NUL; blanks (only 0x20) skipped in front; then to the
// very end either an optional sign and decimal digits within int32, or one of the prefixes
// "$", "x", "X", "0x", "0X" and hexadecimal digits up to 0xFFFFFFFF, as two's complement.
int32_t Model(std::string_view text, int32_t fallback) {
  text = text.substr(0, text.find('\0'));
  std::size_t blanks = text.find_first_not_of(' ');
  if (blanks == std::string_view::npos) return fallback;
  text.remove_prefix(blanks);
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (text.substr(0, prefix.size()) != prefix) continue;
    std::string_view digits = text.substr(prefix.size());
    if (digits.empty() || !AllOf(digits, IsHex)) return fallback;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size() || value > 0xFFFFFFFFu) {
      return fallback;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || !AllOf(digits, IsDecimal)) return fallback;
  // from_chars takes no "+", and leading zeros in any number.
  int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
  if (error != std::errc() || end != digits.data() + digits.size()) return fallback;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return fallback;
  return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int32_t fallback = input.ConsumeIntegral<int32_t>();
  const std::size_t pieces_seed = input.ConsumeIntegral<uint16_t>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  const int32_t expected = Model(text, fallback);
  const int32_t got = lumwick::ParseInt32Or(text, fallback);
  if (got != expected) std::abort();

  // The same text, fed to the streaming parser in pieces, gives the same answer.
  lumwick::IntParser parser;
  std::size_t at = 0;
  std::size_t step = pieces_seed;
  while (at < text.size()) {
    std::size_t piece = 1 + step % 7;
    step = step * 31 + 7;
    parser.Feed(std::string_view(text).substr(at, piece));
    at += piece;
  }
  if (parser.Result(fallback) != expected) std::abort();
  return 0;
}
