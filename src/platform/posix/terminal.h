#pragma once

#include <string>
#include <string_view>

namespace lumwick::posix {

// Conversions between UTF-8 and the terminal's character set (the locale's, UTF-8 when it
// names none). Bytes that do not convert are kept as they are.
std::string TerminalToUtf8(std::string_view bytes);
std::string Utf8ToTerminal(std::string_view utf8);

}  // namespace lumwick::posix
