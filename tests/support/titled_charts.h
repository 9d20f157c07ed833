#pragma once

// A list window's charts as a run tells them, with what their headers say: the songs of a
// pack, each with charts of several levels listed out of level order, a song of the same
// title in another folder, and charts whose header says nothing, or was not read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/run_listing.h"
#include "platform/platform.h"
#include "run/chart_titles.h"

namespace lumwick::testing {

struct TitledChart {
  std::string path;  // UTF-8, "/" between names
  std::optional<int32_t> level;
  std::optional<ChartTitles> titles;  // none: the header was not read
};

// In walk order.
inline std::vector<TitledChart> TitledCharts() {
  const ChartTitles hoshi = {"星の夜", std::nullopt, "Sato feat. Miku", "TRANCE"};
  auto with_subtitle = [](ChartTitles titles, std::string subtitle) {
    titles.subtitle = std::move(subtitle);
    return titles;
  };
  const ChartTitles blue = {"Blue Rain", std::nullopt, "Kaze", "Drum'n'Bass"};
  return {
      {"Pack/hoshi/another_b.bms", 12, with_subtitle(hoshi, "[ANOTHER B]")},
      {"Pack/青い雨/7key.bms", 5, blue},
      {"Pack/hoshi/normal.bms", 3, with_subtitle(hoshi, "[NORMAL]")},
      {"Pack/none/n.bms", std::nullopt, std::nullopt},
      {"Other/hoshi/x.bms", 1, ChartTitles{"星の夜", std::nullopt, "別の人", "POP"}},
      {"Pack/hoshi/hyper.bms", 7, with_subtitle(hoshi, "[HYPER]")},
      {"Pack/empty/e.bms", 4, ChartTitles{}},
      {"Pack/青い雨/light.bms", 2, with_subtitle(blue, "-light-")},
      {"Pack/hoshi/another.bms", 12, with_subtitle(hoshi, "[ANOTHER]")},
      {"Pack/sub/s.bms", 9, ChartTitles{"", "(remix)", std::nullopt, std::nullopt}},
  };
}

// The charts as a run on `platform` lists them (its paths in the code page's bytes): each
// kept as it is, level or none.
inline std::shared_ptr<RunListing> ListingOf(const Platform& platform,
                                             const std::vector<TitledChart>& charts) {
  auto listing = std::make_shared<RunListing>(platform);
  for (const TitledChart& chart : charts) {
    const std::string path = platform.FromUtf8(chart.path);
    ChartEvent event;
    event.relative_path = path;
    event.working_path = path;
    event.level = chart.level.value_or(0);
    event.level_line = chart.level.has_value();
    event.rule = chart.level ? DecisionRule::kKept : DecisionRule::kNoLevel;
    event.titles = chart.titles ? &*chart.titles : nullptr;
    listing->Add(event);
  }
  return listing;
}

}  // namespace lumwick::testing
