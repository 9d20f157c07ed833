#pragma once

// The levels a run knows, and the two boxes' texts: one home for each fact.

#include <cstdint>

namespace lumwick {

// Levels 0 to 16; a chart whose level lies outside them is never counted or disabled.
inline constexpr int kLevelCount = 17;

inline bool LevelCounts(int32_t level) { return level >= 0 && level < kLevelCount; }

// What the easy and hard texts count as when they are not exactly one integer.
inline constexpr int32_t kEasyLevelOtherwise = 16;
inline constexpr int32_t kHardLevelOtherwise = 1;

// The boxes' texts at the window's start, and the command line's defaults: together they
// hide only the cleared charts of level 0.
inline constexpr char kEasyStartText[] = "0";
inline constexpr char kHardStartText[] = "17";

// Texts for a run that hides nothing: no level lies at or below -1, none at or above 17.
inline constexpr char kEasyHidingNothing[] = "-1";
inline constexpr char kHardHidingNothing[] = "17";

}  // namespace lumwick
