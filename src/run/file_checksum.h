#pragma once

#include <cstdint>
#include <string_view>

namespace lumwick {

// A 64-bit checksum of a file's bytes, for telling a file that is not whole or not as it was
// written: about one instruction a byte, where a hash meant for keys takes ten. Any change of
// a single eight-byte word (so any flipped bit) changes it, and its value is the same on every
// machine.
uint64_t FileChecksum(std::string_view bytes);

}  // namespace lumwick
