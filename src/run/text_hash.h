#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace lumwick {

// Hash and equality for any text alike, so that a container of strings from a pool of its
// own is looked up by any text without making one of its strings first.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};
struct TextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

}  // namespace lumwick
