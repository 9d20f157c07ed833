#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "run/chart_header.h"
#include "run/chart_titles.h"

namespace lumwick {

class TextServices;

// What a chart's header texts are read as. A chart is written by one editor, in one encoding:
// its texts are read alike, on what all of them hold (a short text alone may pass for
// another encoding by chance).
enum class HeaderEncoding {
  kUtf8,         // a byte order mark, or UTF-8 that holds more than ASCII
  kRunCodePage,  // the run's code page where it is a double-byte one, and the last resort
  kShiftJis,     // where every text is Shift-JIS, as most charts are
};
HeaderEncoding ChooseHeaderEncoding(const HeaderTexts& texts, const CodePage& run);

// The code page a chart's texts are decoded in: 65001 for UTF-8.
int CodePageOf(HeaderEncoding encoding, const CodePage& run);

// Well-formed UTF-8 (Unicode's table of well-formed byte sequences).
bool IsUtf8(std::string_view bytes);
// Shift-JIS as code page 932 lays it out: single bytes 0x00-0x7F and 0xA1-0xDF, and pairs of
// a lead byte 0x81-0x9F or 0xE0-0xFC and a second byte 0x40-0x7E or 0x80-0xFC.
bool IsShiftJis(std::string_view bytes);

// The header's texts for people, as ChartTitles holds them.
ChartTitles DecodeHeaderTexts(const TextServices& services, const HeaderTexts& texts);

// One text decoded in `code_page_id` (65001 included), for people: UTF-8, with each byte that
// stands for no character (see TextServices::DecodeExactly) as it stands, as names that are
// text in no code page are shown. Where such bytes would read as UTF-8 characters that are
// not theirs, the whole text stands as its bytes, as such a name does.
std::string DecodeHeaderText(const TextServices& services, int code_page_id,
                             std::string_view bytes);

}  // namespace lumwick
