#include "run/text_for_people.h"

#include "platform/platform.h"

namespace lumwick {

std::optional<std::string> LosslessUtf8(const Platform& platform, std::string_view text) {
  std::string utf8 = platform.ToUtf8(text);
  if (platform.FromUtf8(utf8) != text) return std::nullopt;
  return utf8;
}

std::string TextForPeople(const Platform& platform, std::string_view text) {
  return LosslessUtf8(platform, text).value_or(std::string(text));
}

}  // namespace lumwick
