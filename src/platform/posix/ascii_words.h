#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumwick::posix {

// Copies the bytes of `in` to `out` (which may be `in`) eight at a time, ASCII letters
// lowered, for as long as a whole word of eight holds only ASCII; returns how many it copied:
// a multiple of eight, at most `size`. The rest is for the caller, byte by byte.
inline std::size_t LowerAsciiWords(const char* in, char* out, std::size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x80 * kOnes;
  std::size_t done = 0;
  for (; done + 8 <= size; done += 8) {
    uint64_t word;
    std::memcpy(&word, in + done, 8);
    if ((word & kHighBits) != 0) break;
    // Each byte is below 0x80, so no sum carries into the next byte: its high bit tells
    // whether the byte is at least 'A', and whether it is above 'Z'.
    const uint64_t from_a = word + (0x80 - 'A') * kOnes;
    const uint64_t above_z = word + (0x7F - 'Z') * kOnes;
    word |= (from_a & ~above_z & kHighBits) >> 2;  // 0x20 on every capital letter
    std::memcpy(out + done, &word, 8);
  }
  return done;
}

}  // namespace lumwick::posix
