#pragma once

#include <cstdint>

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

}  // namespace lumwick
