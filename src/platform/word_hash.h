#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lumwick {

// A hash of a byte string for tables that live no longer than the process, made eight bytes
// at a time, a multiply each: every bit of the last step reaches every bit of the hash. The
// same bytes give the same hash on one machine (words are read in its own byte order).
inline std::size_t HashOfBytes(std::string_view bytes) {
  auto step = [](uint64_t hash, uint64_t word) {
    return std::rotl(hash + word * 0xC2B2AE3D27D4EB4FULL, 31) * 0x9E3779B185EBCA87ULL;
  };
  auto word_at = [](const char* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
  };
  const std::size_t size = bytes.size();
  const char* const data = bytes.data();
  uint64_t hash = 0x27D4EB2F165667C5ULL ^ size;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) hash = step(hash, word_at(data + at));
  if (const std::size_t rest = size - at; rest != 0) {
    uint64_t last = 0;
    if (size >= 8) {
      // The last eight bytes, those hashed already shifted out.
      last = word_at(data + size - 8);
      last = std::endian::native == std::endian::little ? last >> (64 - 8 * rest)
                                                        : last << (64 - 8 * rest);
    } else {
      std::memcpy(&last, data, rest);
    }
    hash = step(hash, last);
  }
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDULL;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ULL;
  hash ^= hash >> 33;
  return static_cast<std::size_t>(hash);
}

}  // namespace lumwick
