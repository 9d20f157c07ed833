#include "run/file_checksum.h"

#include <bit>

#include "run/bit_mix.h"

namespace lumwick {

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;

// For a given state, each word gives another state (multiplying by an odd number, a rotation
// and an XOR can each be undone): two inputs that differ in one word end in different states.
uint64_t Step(uint64_t state, uint64_t word) {
  return std::rotl(state ^ (word * kPrime1), 31) * kPrime2;
}

}  // namespace

uint64_t FileChecksum(std::string_view bytes) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  // Four lanes, so that the processor works on four words at once.
  uint64_t lanes[4] = {0x6c77636865636b31ULL, 0x6c77636865636b32ULL, 0x6c77636865636b33ULL,
                       0x6c77636865636b34ULL};
  std::size_t at = 0;
  for (; at + 32 <= size; at += 32) {
    for (int lane = 0; lane < 4; ++lane)
      lanes[lane] = Step(lanes[lane], WordAt(data + at + 8 * lane));
  }
  for (; at + 8 <= size; at += 8) lanes[0] = Step(lanes[0], WordAt(data + at));
  uint64_t last = 0;
  for (std::size_t i = 0; at + i < size; ++i) {
    last |= static_cast<uint64_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
  }
  lanes[1] = Step(lanes[1], last);
  // Each lane reaches the result through steps that can be undone, the size last.
  uint64_t sum = size;
  for (uint64_t lane : lanes) sum = Mix(sum ^ Mix(lane));
  return Mix(sum ^ size);
}

}  // namespace lumwick
