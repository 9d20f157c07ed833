#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumwick {

class TextServices;

// A text of the run (code page bytes) in UTF-8, where it converts without loss.
std::optional<std::string> LosslessUtf8(const TextServices& services, std::string_view text);

// A text of the run (code page bytes) for people: UTF-8 where it converts without loss,
// else its bytes as they stand, so that nothing is silently replaced.
std::string TextForPeople(const TextServices& services, std::string_view text);

}  // namespace lumwick
