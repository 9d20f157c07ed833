#include "app/application_title.h"

#include <algorithm>

#include "platform/platform.h"

namespace lumwick {

namespace {

// The byte length of the character that starts at `index`.
std::size_t CharLength(const CodePage& code_page, std::string_view text, std::size_t index) {
  auto byte = static_cast<unsigned char>(text[index]);
  std::size_t length = 1;
  if (code_page.double_byte()) {
    if (code_page.IsLeadByte(byte)) length = 2;
  } else if (code_page.id == 65001) {
    if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
    } else if (byte >= 0xE0) {
      length = 3;
    } else if (byte >= 0xC2) {
      length = 2;
    }
    for (std::size_t i = 1; i < length; ++i) {
      // A broken sequence: its first byte stands alone.
      if (index + i >= text.size() ||
          (static_cast<unsigned char>(text[index + i]) & 0xC0) != 0x80) {
        return 1;
      }
    }
  }
  return std::min(length, text.size() - index);
}

}  // namespace

std::string ApplicationTitle(const Platform& platform, std::string_view executable_path) {
  const CodePage& code_page = platform.code_page();
  // Step over whole characters, so that no byte inside a double-byte character counts as a
  // separator or a dot.
  std::size_t name_start = 0;
  for (std::size_t i = 0; i < executable_path.size();
       i += CharLength(code_page, executable_path, i)) {
    char c = executable_path[i];
    // "/" and "\\" end a folder's name, and "X:" a drive's, as Windows reads a path.
    if (c == '/' || c == '\\' || (c == ':' && i == 1)) name_start = i + 1;
  }
  std::string_view name = executable_path.substr(name_start);
  for (std::size_t i = 0; i < name.size(); i += CharLength(code_page, name, i)) {
    if (name[i] == '.') {
      name = name.substr(0, i);
      break;
    }
  }
  if (name.empty()) return {};
  std::size_t first = CharLength(code_page, name, 0);
  return std::string(name.substr(0, first)) + platform.Lowercase(name.substr(first));
}

}  // namespace lumwick
