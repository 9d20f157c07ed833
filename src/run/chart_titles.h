#pragma once

#include <optional>
#include <string>

namespace lumwick {

// What a chart's header says of it before its level line ("#TITLE", "#SUBTITLE", "#ARTIST",
// "#GENRE", the first of each), decoded for people: UTF-8, with the bytes that decode as
// nothing escaped as names are. Each is absent where the chart has no such line.
struct ChartTitles {
  std::optional<std::string> title;
  std::optional<std::string> subtitle;
  std::optional<std::string> artist;
  std::optional<std::string> genre;
};

}  // namespace lumwick
