#include "run/file_checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lumwick {
namespace {

// Bytes of every size up to a few of the checksum's 32-byte rounds, so that each way a byte
// can be taken (in the four lanes, the words after them, the last part word) is covered.
std::string Bytes(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
  return bytes;
}

TEST(FileChecksumTest, EveryFlippedBitAndEveryOtherLengthChangesIt) {
  for (std::size_t size = 0; size <= 100; ++size) {
    const std::string bytes = Bytes(size);
    const uint64_t sum = FileChecksum(bytes);
    EXPECT_EQ(FileChecksum(std::string(bytes)), sum);
    for (std::size_t at = 0; at < size; ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
        EXPECT_NE(FileChecksum(flipped), sum) << "size " << size << ", byte " << at;
      }
    }
    // A file cut short, or with zero bytes after it, is not the same file.
    if (size > 0) {
      EXPECT_NE(FileChecksum(bytes.substr(0, size - 1)), sum) << "size " << size;
    }
    EXPECT_NE(FileChecksum(bytes + '\0'), sum) << "size " << size;
  }
}

}  // namespace
}  // namespace lumwick
