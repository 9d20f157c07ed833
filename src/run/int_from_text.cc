/*
 * Parses one 32-bit integer with a small state machine that stores none of the text. State and
 * value carry over between calls of Feed, so a number may be split across blocks, and Result can
 * be asked at any point without disturbing them. A byte that fits no state makes the parse bad for
 * good, while the range is decided in Result.
 */
#include "run/int_from_text.h"

namespace lumwick {

namespace {

constexpr uint64_t kDecimalLimit = 2147483648u;  // |INT32_MIN|
constexpr uint64_t kHexLimit = 0xFFFFFFFFu;

bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

int HexValue(unsigned char byte) {
  if (IsDigit(byte)) return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

// Accumulates a digit; a value past `limit` is pinned just above it, so it stays out of
// range however many digits follow and never wraps.
uint64_t Accumulate(uint64_t value, unsigned base, unsigned digit, uint64_t limit) {
  value = value * base + digit;
  return value > limit ? limit + 1 : value;
}

}  // namespace

void IntParser::Feed(std::string_view bytes) {
  for (char c : bytes) {
    // A NUL leaves the state as it was, so "12", NUL, "x" still gives 12.
    if (ended_ || state_ == State::kBad) return;
    Step(static_cast<unsigned char>(c));
  }
}

void IntParser::Step(unsigned char byte) {
  if (byte == 0) {
    ended_ = true;
    return;
  }
  switch (state_) {
    case State::kLead:
      if (byte == ' ') return;
      if (byte == '+' || byte == '-') {
        negative_ = byte == '-';
        state_ = State::kSign;
      } else if (byte == '0') {
        state_ = State::kZero;
      } else if (IsDigit(byte)) {
        value_ = byte - '0';
        state_ = State::kDecimal;
      } else if (byte == '$' || byte == 'x' || byte == 'X') {
        state_ = State::kHexPrefix;
      } else {
        state_ = State::kBad;
      }
      return;
    // A zero may open a hex prefix or lead a decimal: "0x1F" gives 31, "007" gives 7. After a sign
    // hex is ruled out, so "-0x1" is bad.
    case State::kZero:
      if (byte == 'x' || byte == 'X') {
        state_ = State::kHexPrefix;
        return;
      }
      [[fallthrough]];
    case State::kSign:
    case State::kDecimal:
      // Blanks are accepted only in front: "12 " turns bad here.
      if (!IsDigit(byte)) {
        state_ = State::kBad;
        return;
      }
      value_ = Accumulate(value_, 10, byte - '0', kDecimalLimit);
      state_ = State::kDecimal;
      return;
    case State::kHexPrefix:
    case State::kHex: {
      int digit = HexValue(byte);
      if (digit < 0) {
        state_ = State::kBad;
        return;
      }
      value_ = Accumulate(value_, 16, static_cast<unsigned>(digit), kHexLimit);
      state_ = State::kHex;
      return;
    }
    case State::kBad:
      return;
  }
}

int32_t IntParser::Result(int32_t fallback) const {
  switch (state_) {
    case State::kZero:
      return 0;
    case State::kDecimal:
      // The limit itself is valid only with a minus: "-2147483648" fits, "2147483648" gives the
      // fallback. Negating in 64 bits avoids overflow.
      if (negative_) {
        if (value_ > kDecimalLimit) return fallback;
        return static_cast<int32_t>(-static_cast<int64_t>(value_));
      }
      if (value_ >= kDecimalLimit) return fallback;
      return static_cast<int32_t>(value_);
    case State::kHex:
      if (value_ > kHexLimit) return fallback;
      return static_cast<int32_t>(static_cast<uint32_t>(value_));
    // A lone sign or prefix has no digits yet and ends here, as does blank text.
    default:
      return fallback;
  }
}

int32_t ParseInt32Or(std::string_view text, int32_t fallback) {
  IntParser parser;
  parser.Feed(text);
  return parser.Result(fallback);
}

}  // namespace lumwick
