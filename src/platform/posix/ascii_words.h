#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ascii_case.h"

namespace lumwick::posix {

namespace ascii_words {

// The loop of both functions below: `kPrintableOnly` stops it, too, at a word holding a byte
// outside 0x20 to 0x7E.
template <bool kPrintableOnly>
inline std::size_t Lower(const char* in, char* out, std::size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x80 * kOnes;
  std::size_t done = 0;
  for (; done + 8 <= size; done += 8) {
    uint64_t word;
    std::memcpy(&word, in + done, 8);
    if ((word & kHighBits) != 0) break;
    // With every byte below 0x80, the lowest byte below 0x20 borrows into its own high bit,
    // and only 0x7F reaches 0x80 by one.
    if constexpr (kPrintableOnly) {
      if (((word - 0x20 * kOnes) | (word + kOnes)) & kHighBits) break;
    }
    // Each byte is below 0x80, so no sum carries into the next byte: its high bit tells
    // whether the byte is at least 'A', and whether it is above 'Z'.
    const uint64_t from_a = word + (0x80 - 'A') * kOnes;
    const uint64_t above_z = word + (0x7F - 'Z') * kOnes;
    word |= (from_a & ~above_z & kHighBits) >> 2;  // 0x20 on every capital letter
    std::memcpy(out + done, &word, 8);
  }
  return done;
}

}  // namespace ascii_words

// Copies the bytes of `in` to `out` (which may be `in`) eight at a time, ASCII letters
// lowered, for as long as a whole word of eight holds only ASCII; returns how many it copied:
// a multiple of eight, at most `size`. The rest is for the caller, byte by byte.
inline std::size_t LowerAsciiWords(const char* in, char* out, std::size_t size) {
  return ascii_words::Lower<false>(in, out, size);
}

// As LowerAsciiWords, for as long as a whole word of eight holds only printable ASCII, 0x20
// to 0x7E: the bytes that every code page here holds as UTF-8 does.
inline std::size_t LowerPrintableAsciiWords(const char* in, char* out, std::size_t size) {
  return ascii_words::Lower<true>(in, out, size);
}

// Lowers into `out` the ASCII bytes of `in` (a text of `size` bytes) from `from` on, up to the
// first byte that is not ASCII or the end; returns how many. `out` is where in[from] goes, and
// each ASCII byte before it took one byte just before `out`: so where fewer than eight bytes
// are left and the last eight are all ASCII, they are lowered as one word again over the bytes
// before (a byte lowered again stays as it is).
inline std::size_t LowerAsciiRun(const char* in, std::size_t from, std::size_t size, char* out) {
  std::size_t done = LowerAsciiWords(in + from, out, size - from);
  if (const std::size_t left = size - from - done; left != 0 && left < 8 && size >= 8) {
    if (LowerAsciiWords(in + size - 8, out + done + left - 8, 8) == 8) return done + left;
  }
  for (; from + done < size && static_cast<unsigned char>(in[from + done]) < 0x80; ++done) {
    out[done] = AsciiLower(in[from + done]);
  }
  return done;
}

}  // namespace lumwick::posix
