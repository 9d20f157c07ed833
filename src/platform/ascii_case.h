#pragma once

namespace lumwick {

// An ASCII capital lowered; every other byte as it is. The letter case every code page here
// writes as ASCII does.
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace lumwick
