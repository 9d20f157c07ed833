#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

namespace lumwick {

// The ANSI code page the program's byte strings are in, and the facts about it that the text
// helpers need: whether it is a double-byte code page, and which bytes lead a double-byte
// character.
struct CodePage {
  int id = 65001;
  std::bitset<256> lead_bytes;

  bool double_byte() const { return lead_bytes.any(); }
  bool IsLeadByte(unsigned char byte) const { return lead_bytes[byte]; }
};

// 932, 936, 949 and 950 are double-byte; every other id (65001, UTF-8, included) is not.
CodePage CodePageFor(int id);

// True when the byte at `index` of `text` is the second byte of a double-byte character: the
// bytes right before it that are lead bytes form an unbroken run of odd length.
bool IsTrailByte(const CodePage& code_page, std::string_view text, std::size_t index);

}  // namespace lumwick
