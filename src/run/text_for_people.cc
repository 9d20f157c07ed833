/*
 * Converts code page text to UTF-8, checks it by converting back, and falls back to the original
 * bytes for display.
 */
#include "run/text_for_people.h"

#include "platform/platform.h"

namespace lumwick {

std::optional<std::string> LosslessUtf8(const TextServices& services, std::string_view text) {
  std::string utf8 = services.ToUtf8(text);
  // Any difference after the round trip means the UTF-8 lost something.
  if (services.FromUtf8(utf8) != text) return std::nullopt;
  return utf8;
}

std::string TextForPeople(const TextServices& services, std::string_view text) {
  return LosslessUtf8(services, text).value_or(std::string(text));
}

}  // namespace lumwick
