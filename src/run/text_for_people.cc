#include "run/text_for_people.h"

#include "platform/platform.h"

namespace lumwick {

std::string TextForPeople(const Platform& platform, std::string_view text) {
  std::string utf8 = platform.ToUtf8(text);
  if (platform.FromUtf8(utf8) == text) return utf8;
  return std::string(text);
}

}  // namespace lumwick
