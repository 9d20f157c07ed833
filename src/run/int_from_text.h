#pragma once

#include <cstdint>
#include <string_view>

namespace lumwick {

// Reads a text that should be exactly one integer, a byte at a time, so that a value text of
// any length (a chart line of a gigabyte) is judged in constant memory.
class IntParser {
 public:
  void Feed(std::string_view bytes);
  // The integer, or `fallback` when the text fed so far is not exactly one integer.
  int32_t Result(int32_t fallback) const;

 private:
  enum class State { kLead, kSign, kZero, kDecimal, kHexPrefix, kHex, kBad };
  void Step(unsigned char byte);

  State state_ = State::kLead;
  bool ended_ = false;  // a NUL byte was met: nothing after it counts
  bool negative_ = false;
  uint64_t value_ = 0;
};

// Text to a signed 32-bit integer, or `fallback` whenever the text is not exactly one
// integer: blanks before it, decimal with an optional sign, or hexadecimal after "$", "x",
// "X", "0x" or "0X" as a two's-complement 32-bit value; a NUL byte ends the text.
int32_t ParseInt32Or(std::string_view text, int32_t fallback);

}  // namespace lumwick
