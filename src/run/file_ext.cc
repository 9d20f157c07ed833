#include "run/file_ext.h"

namespace lumwick {

namespace {

// Index of the last ".", "\" or ":" that is not the second byte of a double-byte character,
// or npos.
std::size_t FindExtensionDelimiter(const CodePage& code_page, std::string_view name) {
  const bool double_byte = code_page.double_byte();
  for (std::size_t i = name.size(); i > 0; --i) {
    char c = name[i - 1];
    if (c != '.' && c != '\\' && c != ':') continue;
    if (double_byte && IsTrailByte(code_page, name, i - 1)) {
      --i;  // step over the whole double-byte character
      continue;
    }
    return i - 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::string_view ExtensionOf(const CodePage& code_page, std::string_view name) {
  std::size_t at = FindExtensionDelimiter(code_page, name);
  if (at == std::string_view::npos || name[at] != '.') return {};
  return name.substr(at);
}

std::string ReplaceExtension(const CodePage& code_page, std::string_view name,
                             std::string_view extension) {
  std::size_t at = FindExtensionDelimiter(code_page, name);
  const std::string_view stem =
      name.substr(0, at != std::string_view::npos && name[at] == '.' ? at : name.size());
  std::string result;
  result.reserve(stem.size() + extension.size());
  result += stem;
  result += extension;
  return result;
}

}  // namespace lumwick
