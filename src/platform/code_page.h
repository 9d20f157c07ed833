#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>
#include <utility>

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

// The UTF-16 unit that stands for a byte that is no character: U+DC00 plus the byte, a lone
// low surrogate, which no decoded character gives.
constexpr char16_t ByteMark(unsigned char byte) { return static_cast<char16_t>(0xDC00 + byte); }

// `text` decoded a character at a time (a lead byte with the byte after it, else one byte):
// `decode_one(bytes, &units)` decodes one character's bytes into the empty `units` and says
// whether they are a character that turns back into the same bytes; where not, each of its
// bytes stands as its ByteMark. `Units` is a string of UTF-16 units.
template <class Units, class DecodeOne>
Units DecodedCharByChar(const CodePage& code_page, std::string_view text, DecodeOne&& decode_one) {
  Units units;
  Units one;
  for (std::size_t at = 0; at < text.size();) {
    const bool pair =
        code_page.IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size();
    const std::string_view bytes = text.substr(at, pair ? 2 : 1);
    one.clear();
    if (std::forward<DecodeOne>(decode_one)(bytes, &one)) {
      units += one;
    } else {
      for (char c : bytes) {
        units.push_back(
            static_cast<typename Units::value_type>(ByteMark(static_cast<unsigned char>(c))));
      }
    }
    at += bytes.size();
  }
  return units;
}

}  // namespace lumwick
