#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "run/run_listener.h"

namespace lumwick {

class TextServices;

// The decision list: one record per chart in walk order, then the clear record's unmatched
// lines as records of their own kind.
class ChartList {
 public:
  virtual ~ChartList() = default;
  virtual void Chart(const ChartEvent& event) = 0;
  // `line`: a line of the clear record, code page bytes.
  virtual void Unmatched(std::string_view line) = 0;
};

enum class ListFormat { kTsv, kJson };

// Tab-separated text with a header line, in the terminal's encoding (fields are added at the
// end only, so that scripts that cut fields by place read on); backslash, tab, CR and LF
// in a field are written \\, \t, \r and \n, character by character in that encoding (a
// double-byte character's second byte 0x5C stays as it is). JSON Lines: one object per line,
// in UTF-8.
std::unique_ptr<ChartList> MakeChartList(ListFormat format, const TextServices& texts,
                                         std::ostream& out);

// A text of the run (code page bytes) in the terminal's encoding where it converts without
// loss, else its bytes as they stand, so that nothing is silently replaced.
std::string TextForTerminal(const TextServices& texts, std::string_view text);

// A text for people (UTF-8, with the bytes of names that are text in no code page as they
// stand: see RefusedRename) in the terminal's encoding where the code page holds it, else
// its bytes as they stand.
std::string PeopleTextForTerminal(const TextServices& texts, std::string_view text);

// Why a chart has no level line, where its lines end in LF alone (the list's "level_note").
inline constexpr char kLinesEndInLfOnly[] = "lines end in LF only";

// How a decision ended, as the list tells it.
enum class ListedRule : uint8_t {
  kNotRead,                 // its level was not read (its restore was refused)
  kNoLevelLine,             // it has no level line
  kLevelOutOfRange,         // its level lies outside 0 to 16
  kClearedAtOrBelowEasy,    // disabled: cleared, at or below the easy level
  kUnclearedAtOrAboveHard,  // disabled: not cleared, at or above the hard level
  kKept,                    // left enabled
};
ListedRule ListedRuleOf(const ChartEvent& event);

// A rule as the list names it ("kept", "not-read", ...).
std::string_view RuleName(ListedRule rule);
std::string_view RuleName(const ChartEvent& event);

}  // namespace lumwick
