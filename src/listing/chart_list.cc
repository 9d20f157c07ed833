#include "listing/chart_list.h"

#include <array>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/platform.h"
#include "platform/system.h"
#include "run/run_record.h"
#include "run/text_for_people.h"

namespace lumwick {

namespace {

// Calls `part` with each "/"-separated name of a chart's relative path, and `real` with the
// name on disk of each that the code page cannot hold; `separator` between them.
template <typename PartFn, typename RealFn, typename SeparatorFn>
void ForEachName(const ChartEvent& event, PartFn&& part, RealFn&& real, SeparatorFn&& separator) {
  std::string_view path = event.relative_path;
  for (std::size_t index = 0;; ++index) {
    std::size_t slash = path.find('/');
    if (index < event.real_names.size() && !event.real_names[index].empty()) {
      real(event.real_names[index]);
    } else {
      part(path.substr(0, slash));
    }
    if (slash == std::string_view::npos) return;
    separator();
    path.remove_prefix(slash + 1);
  }
}

std::string_view OnOff(bool disabled) { return disabled ? "disabled" : "enabled"; }

// Why a chart has no level line, where the run can tell; empty otherwise.
std::string_view LevelNote(const ChartEvent& event) {
  return ListedRuleOf(event) == ListedRule::kNoLevelLine && event.lf_only_lines
             ? kLinesEndInLfOnly
             : std::string_view();
}

// A chart's header texts in the list's order (title, subtitle, artist, genre); each absent
// where the chart has none or its header was not read.
std::array<const std::optional<std::string>*, 4> TextsOf(const ChartEvent& event) {
  static const std::optional<std::string> kNone;
  if (!event.titles) return {&kNone, &kNone, &kNone, &kNone};
  const ChartTitles& t = *event.titles;
  return {&t.title, &t.subtitle, &t.artist, &t.genre};
}

bool LevelCounts(const ChartEvent& event) {
  return event.level && lumwick::LevelCounts(*event.level);
}

class TsvList : public ChartList {
 public:
  TsvList(const TextServices& texts, std::ostream& out)
      : texts_(texts), terminal_(TerminalCodePage()), out_(out) {
    // A field is added at the end, so that a script that cuts fields by place reads on.
    out_ << "kind\tpath\tlevel\tcleared\tbefore\tafter\trule\trefused\tnew_name\tlevel_note\t"
            "title\tsubtitle\tartist\tgenre\n";
  }

  void Chart(const ChartEvent& event) override {
    out_ << "chart\t";
    // Name by name, so that one name that does not convert keeps the others readable.
    ForEachName(
        event, [&](std::string_view name) { WriteField(Terminal(name)); },
        [&](std::string_view real) { WriteField(PeopleTextForTerminal(texts_, real)); },
        [&] { out_ << '/'; });
    out_ << '\t';
    if (event.level && event.level_line) out_ << *event.level;
    out_ << '\t';
    if (LevelCounts(event)) out_ << (event.cleared ? "yes" : "no");
    out_ << '\t' << OnOff(event.was_disabled) << '\t' << OnOff(event.disabled_after) << '\t'
         << RuleName(event) << '\t';
    if (event.refused) WriteField(Utf8ToTerminal(event.refused->reason));
    out_ << '\t';
    if (!event.new_real_name.empty()) {
      WriteField(PeopleTextForTerminal(texts_, event.new_real_name));
    } else if (!event.new_name.empty()) {
      WriteField(Terminal(event.new_name));
    }
    out_ << '\t' << LevelNote(event);
    for (const std::optional<std::string>* text : TextsOf(event)) {
      out_ << '\t';
      if (*text) WriteField(PeopleTextForTerminal(texts_, **text));
    }
    out_ << '\n';
  }

  void Unmatched(std::string_view line) override {
    out_ << "unmatched\t";
    WriteField(Terminal(line));
    out_ << "\t\t\t\t\t\t\t\t\t\t\t\t\n";
  }

 private:
  std::string Terminal(std::string_view text) const { return TextForTerminal(texts_, text); }

  // Character by character in the terminal's encoding, as a reader decodes the list: the
  // second byte of a double-byte character is no backslash, even where its value is 0x5C.
  // (Those second bytes never lie below 0x40, where tab, CR and LF do.)
  void WriteField(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      char c = text[at];
      if (terminal_.IsLeadByte(static_cast<unsigned char>(c)) && at + 1 < text.size() &&
          static_cast<unsigned char>(text[at + 1]) >= 0x40) {
        out_ << c << text[++at];
        continue;
      }
      switch (c) {
        case '\\':
          out_ << "\\\\";
          break;
        case '\t':
          out_ << "\\t";
          break;
        case '\r':
          out_ << "\\r";
          break;
        case '\n':
          out_ << "\\n";
          break;
        default:
          out_ << c;
      }
    }
  }

  const TextServices& texts_;
  const CodePage terminal_;
  std::ostream& out_;
};

// The length of the well-formed UTF-8 character at `at` (Unicode's table of well-formed byte
// sequences), or 0 when the bytes there are none.
std::size_t Utf8CharLength(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t i) {
    return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u;
  };
  auto in = [](unsigned value, unsigned low, unsigned high) {
    return value >= low && value <= high;
  };
  unsigned first = byte(0);
  if (first < 0x80) return at < bytes.size() ? 1 : 0;
  if (in(first, 0xC2, 0xDF)) return in(byte(1), 0x80, 0xBF) ? 2 : 0;
  if (in(first, 0xE0, 0xEF)) {
    unsigned low = first == 0xE0 ? 0xA0 : 0x80, high = first == 0xED ? 0x9F : 0xBF;
    return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) ? 3 : 0;
  }
  if (in(first, 0xF0, 0xF4)) {
    unsigned low = first == 0xF0 ? 0x90 : 0x80, high = first == 0xF4 ? 0x8F : 0xBF;
    return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The inside of a JSON string for valid UTF-8, as the JSON library writes it.
void AppendJsonText(std::string_view utf8, std::string* out) {
  std::string quoted = nlohmann::json(std::string(utf8)).dump();
  out->append(quoted, 1, quoted.size() - 2);
}

// JSON has no room for bytes that are not UTF-8, and the JSON library writes valid UTF-8 only;
// so such a byte is written by hand as the escape of the lone surrogate U+DC80 to U+DCFF that
// stands for it (Python's "surrogateescape"), from which the byte is recovered.
void AppendEscapedBytes(std::string_view bytes, std::string* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = at;
    while (std::size_t length = Utf8CharLength(bytes, end)) end += length;
    if (end > at) {
      AppendJsonText(bytes.substr(at, end - at), out);
      at = end;
      continue;
    }
    auto byte = static_cast<unsigned char>(bytes[at++]);
    *out += "\\udc";
    *out += kHex[byte >> 4];
    *out += kHex[byte & 0xF];
  }
}

class JsonList : public ChartList {
 public:
  JsonList(const TextServices& texts, std::ostream& out) : texts_(texts), out_(out) {}

  void Chart(const ChartEvent& event) override {
    std::string path;
    ForEachName(
        event, [&](std::string_view name) { AppendText(name, &path); },
        [&](std::string_view real) { AppendEscapedBytes(real, &path); }, [&] { path += '/'; });
    nlohmann::ordered_json rest;
    rest["level"] = event.level && event.level_line ? nlohmann::json(*event.level) : nullptr;
    rest["cleared"] = LevelCounts(event) ? nlohmann::json(event.cleared) : nullptr;
    rest["before"] = OnOff(event.was_disabled);
    rest["after"] = OnOff(event.disabled_after);
    rest["rule"] = RuleName(event);
    rest["refused"] = event.refused ? nlohmann::json(event.refused->reason) : nullptr;
    std::string new_name;
    if (!event.new_real_name.empty()) {
      AppendEscapedBytes(event.new_real_name, &new_name);
    } else {
      AppendText(event.new_name, &new_name);
    }
    std::string texts;
    const std::string_view note = LevelNote(event);
    texts += note.empty() ? ",\"level_note\":null" : ",\"level_note\":\"" + std::string(note) + '"';
    static constexpr const char* kKeys[] = {"title", "subtitle", "artist", "genre"};
    const auto fields = TextsOf(event);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      texts += ",\"";
      texts += kKeys[i];
      texts += "\":";
      if (*fields[i]) {
        texts += '"';
        AppendEscapedBytes(**fields[i], &texts);
        texts += '"';
      } else {
        texts += "null";
      }
    }
    Write("chart", "path", path, rest, event.new_name.empty() ? nullptr : &new_name, true, texts);
  }

  void Unmatched(std::string_view line) override {
    std::string text;
    AppendText(line, &text);
    Write("unmatched", "line", text, nlohmann::ordered_json::object(), nullptr, false);
  }

 private:
  // A text as the inside of a JSON string: its characters where it converts, else its bytes.
  void AppendText(std::string_view text, std::string* out) const {
    if (std::optional<std::string> utf8 = LosslessUtf8(texts_, text)) {
      AppendJsonText(*utf8, out);
    } else {
      AppendEscapedBytes(text, out);
    }
  }

  // One object: its kind, the text field (already escaped), the other fields, and for a chart
  // the name a rename gave it (already escaped; null where it keeps its name).
  // `tail`: what follows the new name, already written (",\"key\":value" each).
  void Write(std::string_view kind, std::string_view field, const std::string& escaped,
             const nlohmann::ordered_json& rest, const std::string* new_name = nullptr,
             bool chart = true, std::string_view tail = {}) {
    out_ << "{\"kind\":" << nlohmann::json(kind).dump() << ",\"" << field << "\":\"" << escaped
         << '"';
    std::string others = rest.dump();  // "{...}"
    if (others.size() > 2) {
      out_ << ',' << std::string_view(others).substr(1, others.size() - 2);
    }
    if (chart) {
      out_ << ",\"new_name\":";
      if (new_name) {
        out_ << '"' << *new_name << '"';
      } else {
        out_ << "null";
      }
      out_ << tail;
    }
    out_ << "}\n";
  }

  const TextServices& texts_;
  std::ostream& out_;
};

}  // namespace

std::string TextForTerminal(const TextServices& texts, std::string_view text) {
  std::optional<std::string> utf8 = LosslessUtf8(texts, text);
  return utf8 ? Utf8ToTerminal(*utf8) : std::string(text);
}

std::string PeopleTextForTerminal(const TextServices& texts, std::string_view text) {
  if (texts.ToUtf8(texts.FromUtf8(text)) == text) return Utf8ToTerminal(text);
  return std::string(text);
}

ListedRule ListedRuleOf(const ChartEvent& event) {
  if (!event.level) return ListedRule::kNotRead;
  if (!event.level_line) return ListedRule::kNoLevelLine;
  if (!LevelCounts(event)) return ListedRule::kLevelOutOfRange;
  switch (event.rule) {
    case DecisionRule::kClearedAtOrBelowEasy:
      return ListedRule::kClearedAtOrBelowEasy;
    case DecisionRule::kUnclearedAtOrAboveHard:
      return ListedRule::kUnclearedAtOrAboveHard;
    case DecisionRule::kKept:
      return ListedRule::kKept;
    case DecisionRule::kNoLevel:
      break;
  }
  return ListedRule::kLevelOutOfRange;
}

// The rule words, in ListedRule's order.
constexpr std::string_view kRuleNames[] = {
    "not-read",
    "no-level-line",
    "level-out-of-range",
    "cleared-at-or-below-easy",
    "uncleared-at-or-above-hard",
    "kept",
};
static_assert(std::size(kRuleNames) == static_cast<std::size_t>(ListedRule::kKept) + 1);

std::string_view RuleName(ListedRule rule) { return kRuleNames[static_cast<std::size_t>(rule)]; }

std::string_view RuleName(const ChartEvent& event) { return RuleName(ListedRuleOf(event)); }

std::unique_ptr<ChartList> MakeChartList(ListFormat format, const TextServices& texts,
                                         std::ostream& out) {
  if (format == ListFormat::kJson) return std::make_unique<JsonList>(texts, out);
  return std::make_unique<TsvList>(texts, out);
}

}  // namespace lumwick
