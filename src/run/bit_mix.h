#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lumwick {

// splitmix64's finaliser: every bit of the input reaches every bit of the output, and it can
// be undone (so two inputs never give one output).
inline uint64_t Mix(uint64_t value) {
  value ^= value >> 30;
  value *= 0xbf58476d1ce4e5b9ULL;
  value ^= value >> 27;
  value *= 0x94d049bb133111ebULL;
  value ^= value >> 31;
  return value;
}

// The word of eight bytes at `data`, the first byte the lowest, whatever the machine.
inline uint64_t WordAt(const char* data) {
  uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, data, 8);
  } else {
    for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(data[i]);
  }
  return word;
}

}  // namespace lumwick
