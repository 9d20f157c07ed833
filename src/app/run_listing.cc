/*
 * Keeps what a run did to each chart as a compact table in memory and gives it out again as
 * sorted, filtered rows, exports and counts. A job or a keeper passes chart events to the listing
 * while the run walks; each becomes a fixed-size row that points into shared byte strings, with
 * rarer data set aside. Once complete, the listing is shared read-only with a view, which first
 * orders the listing's indices and then filters them, so that typing in a search never sorts
 * again. For an export, rows are turned back into events and handed to the list writer.
 */
#include "app/run_listing.h"

#include <algorithm>
#include <functional>
#include <sstream>

#include "app/listing_texts.h"
#include "platform/ascii_case.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "run/errors.h"
#include "run/text_for_people.h"

namespace lumwick {

namespace {

// The copy has exactly as many bytes as the text, which SearchIs relies on when it compares sizes.
std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

// Whether `text` holds `lowered` (ASCII letters lowercased), ASCII letters in either case.
// Run for every row at each key of a search: the places where the first byte matches are
// found first, the rest compared only there.
bool HoldsFolded(std::string_view text, std::string_view lowered) {
  // An empty search is held by every text; returning here also keeps front() off an empty view.
  if (lowered.empty()) return true;
  // Sizes are unsigned, so without this check the subtraction for `last` would wrap to a huge
  // number.
  if (text.size() < lowered.size()) return false;
  const char first = lowered.front();
  // Only a letter has a second form. For any other byte both values are equal and the second
  // comparison changes nothing.
  const char first_upper =
      first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  const std::string_view rest = lowered.substr(1);
  // The last place where the whole search still fits: 5 bytes of text and a search of 3 give
  // places 0 to 2, so the inner loop never reads past the text.
  const std::size_t last = text.size() - lowered.size();
  for (std::size_t at = 0; at <= last; ++at) {
    if (text[at] != first && text[at] != first_upper) continue;
    std::size_t k = 0;
    while (k < rest.size() && AsciiLower(text[at + 1 + k]) == rest[k]) ++k;
    if (k == rest.size()) return true;
  }
  return false;
}

// ASCII letters in either case first, then the bytes: "a" and "A" sit together.
int CompareFolded(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Compared as unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
    auto x = static_cast<unsigned char>(AsciiLower(a[i]));
    auto y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text begins the other, the shorter comes first: "ab" before "ABC".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Reached only by texts that differ at most in letter case. The bytes then decide ("A" before
  // "a"), so 0 means the texts are identical.
  const int bytes = a.compare(b);
  return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

DecisionRule DecisionOf(uint8_t rule) { return static_cast<DecisionRule>(rule); }

// What a chart sorts by in the title, artist and genre columns, made once for every chart
// of a sort: the column's text and the level (none first). Charts whose texts agree go by
// their title (for the artist and the genre), then their folder (two songs of one title in
// two folders stay apart), then by level.
struct SongKey {
  // A view into the listing's own bytes, valid only while the listing lives and gets no further
  // chart.
  std::string_view text;
  int32_t level;
  bool has_level;
};

// Reading a title unpacks the row's stored numbers each time, so it is done once per chart here
// rather than in each comparison. The keys are indexed by chart, not by place in the sort.
std::vector<SongKey> SongKeys(const RunListing& listing, ListColumn column) {
  std::vector<SongKey> keys(listing.size());
  for (std::size_t chart = 0; chart < keys.size(); ++chart) {
    const std::optional<int32_t> level = listing.Level(chart);
    keys[chart].text = column == ListColumn::kArtist  ? listing.Artist(chart)
                       : column == ListColumn::kGenre ? listing.Genre(chart)
                                                      : listing.TitleAlone(chart);
    keys[chart].level = level.value_or(0);
    // Tells a chart without a level from one whose level is really 0.
    keys[chart].has_level = level.has_value();
  }
  return keys;
}

// "a/b/c.bms" gives "a/b"; a path without a slash gives an empty folder, which sorts first.
std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

int CompareSongs(const RunListing& listing, ListColumn column, const std::vector<SongKey>& keys,
                 uint32_t a, uint32_t b) {
  if (int by = CompareFolded(keys[a].text, keys[b].text); by != 0) return by;
  // In the title column the keys already hold the title, so comparing it again could not decide
  // anything.
  if (column != ListColumn::kTitle) {
    if (int by = CompareFolded(listing.TitleAlone(a), listing.TitleAlone(b)); by != 0) return by;
  }
  if (int by = CompareFolded(FolderOf(listing.Path(a)), FolderOf(listing.Path(b))); by != 0) {
    return by;
  }
  // Widened to 64 bits so that "no level" has a value below every possible 32-bit level.
  const auto level = [](const SongKey& key) {
    return key.has_level ? int64_t{key.level} : INT64_MIN;
  };
  const int64_t x = level(keys[a]), y = level(keys[b]);
  return x < y ? -1 : (y < x ? 1 : 0);
}

// A row's titles are written as four numbers, each a text's length plus one (0: no such
// text), seven bits a byte, the last byte of each with its high bit clear; then the texts.
void AppendNumber(std::string& bytes, uint64_t number) {
  // Lowest seven bits first: 300 becomes 0xAC (0x2C with the high bit set) and then 0x02. Zero
  // still takes one byte.
  while (number >= 0x80) {
    bytes += static_cast<char>(0x80 | (number & 0x7F));
    number >>= 7;
  }
  bytes += static_cast<char>(number);
}

// Removes what it reads from the front of `bytes`, so that calls in a row read numbers in a row.
// 0xAC 0x02 gives 44 + (2 << 7) = 300.
uint64_t TakeNumber(std::string_view& bytes) {
  uint64_t number = 0;
  // Stops at the end of the bytes, and before a shift as wide as the type, which would be
  // undefined; at most ten bytes are read.
  for (int shift = 0; !bytes.empty() && shift < 64; shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes.front());
    bytes.remove_prefix(1);
    number |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return number;
}

// The extra one keeps an empty text (1) apart from a missing one (0).
uint64_t StoredLength(const std::optional<std::string>& text) {
  return text ? text->size() + 1 : 0;
}

// Whether the title and the subtitle are shown with a space between.
bool Spaced(std::size_t title_size, std::size_t subtitle_size) {
  // AddTitles and TitlesOf both ask this, so the reader skips a space exactly where the writer put
  // one.
  return title_size != 0 && subtitle_size != 0;
}

}  // namespace

// Works name by name, and a path that ends in the separator keeps it. The result is for showing
// and copying; tabs and line ends in a name cannot break a row or a line.
std::string ShownPath(std::string_view path, char separator) {
  std::string shown;
  shown.reserve(path.size());
  for (;;) {
    const std::size_t end = path.find(separator);
    const std::string_view name = path.substr(0, end);
    // A name without tabs or line ends stays as it is, backslashes included. Only a name that
    // needs escapes has its backslashes doubled, so that an escape can be told from a backslash
    // followed by a letter.
    if (name.find_first_of("\t\r\n") == std::string_view::npos) {
      shown += name;
    } else {
      for (char c : name) {
        switch (c) {
          case '\\':
            shown += "\\\\";
            break;
          case '\t':
            shown += "\\t";
            break;
          case '\r':
            shown += "\\r";
            break;
          case '\n':
            shown += "\\n";
            break;
          default:
            shown += c;
        }
      }
    }
    if (end == std::string_view::npos) return shown;
    shown += separator;
    path.remove_prefix(end + 1);
  }
}

// The rule says which state was wanted and `disabled_after` which one came about; where they
// differ, the change was refused. Every rule but the two hiding ones wants the chart visible. A
// chart to hide that was visible and ends disabled is kHidden; if it ends visible, it is
// kHideRefused.
ChartAction ChartActionOf(ListedRule rule, bool was_disabled, bool disabled_after) {
  const bool to_hide =
      rule == ListedRule::kClearedAtOrBelowEasy || rule == ListedRule::kUnclearedAtOrAboveHard;
  if (to_hide) {
    if (!disabled_after) return ChartAction::kHideRefused;
    return was_disabled ? ChartAction::kKeptHidden : ChartAction::kHidden;
  }
  if (disabled_after) return ChartAction::kRestoreRefused;
  return was_disabled ? ChartAction::kRestored : ChartAction::kKept;
}

// What few charts need besides their row.
struct RunListing::Extra {
  // The listed path and the names on disk, where the path for people is not the listed
  // path's conversion.
  std::optional<std::string> relative_path;
  // Matched to the path's names by position; an empty or absent entry means that the listed name
  // is the one to show.
  std::vector<std::string> real_names;
  std::optional<RefusedRename> refused;
  std::string new_real_name;  // where the code page cannot hold the new name
};

RunListing::RunListing(const Platform& platform) : platform_(platform) {}
// Defined here because Extra is complete only from this point on, and destroying the extras needs
// its full definition.
RunListing::~RunListing() = default;

// Must run right after the row's path is appended and before the next row begins: TitlesOf finds
// the titles as the bytes between the end of this path and the start of the next.
void RunListing::AddTitles(const ChartTitles* titles) {
  if (titles == nullptr) return;  // nothing: the header was not read
  const std::optional<std::string>* texts[] = {&titles->title, &titles->subtitle, &titles->artist,
                                               &titles->genre};
  // All four numbers are written even when every text is missing, so titles that were read leave
  // at least four bytes and differ from titles that were not.
  for (const auto* text : texts) AppendNumber(paths_, StoredLength(*text));
  auto view = [](const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
  };
  paths_ += view(titles->title);
  // Title, space and subtitle lie side by side so that the shown title is one view without a copy:
  // "Song" and "[mix]" store the numbers 5 and 6 and the text "Song [mix]".
  if (Spaced(view(titles->title).size(), view(titles->subtitle).size())) paths_ += ' ';
  paths_ += view(titles->subtitle);
  paths_ += view(titles->artist);
  paths_ += view(titles->genre);
}

RunListing::StoredTitles RunListing::TitlesOf(std::size_t chart) const {
  const Row& row = rows_[chart];
  const std::size_t begin = row.path_begin + row.path_size;
  // Nothing stores where a row's titles end; the next row's path marks it, or the end of the bytes
  // for the last row.
  const std::size_t end = chart + 1 < rows_.size() ? rows_[chart + 1].path_begin : paths_.size();
  StoredTitles stored;
  if (begin == end) return stored;
  stored.read = true;
  std::string_view bytes = std::string_view(paths_).substr(begin, end - begin);
  uint64_t lengths[4];
  for (uint64_t& length : lengths) length = TakeNumber(bytes);
  // Each text in turn from the bytes left; a length beyond them (which Add never writes)
  // takes what is there.
  auto take = [&bytes](uint64_t stored_length) -> std::optional<std::string_view> {
    // Zero means that there was no such text; any other number is the length plus one.
    if (stored_length == 0) return std::nullopt;
    const std::size_t size = std::min<uint64_t>(stored_length - 1, bytes.size());
    std::string_view text = bytes.substr(0, size);
    bytes.remove_prefix(size);
    return text;
  };
  const char* const shown_begin = bytes.data();
  stored.title = take(lengths[0]);
  const std::size_t title_size = stored.title ? stored.title->size() : 0;
  // Worked out from the number alone, because the space has to be skipped before the subtitle is
  // taken.
  const std::size_t subtitle_size = lengths[1] > 0 ? lengths[1] - 1 : 0;
  if (Spaced(title_size, subtitle_size) && !bytes.empty()) bytes.remove_prefix(1);
  stored.subtitle = take(lengths[1]);
  // `bytes` now starts just after the subtitle, so the distance covers title, space and subtitle.
  // This has to come before the artist is taken, which moves `bytes` on.
  stored.shown =
      std::string_view(shown_begin, static_cast<std::size_t>(bytes.data() - shown_begin));
  stored.artist = take(lengths[2]);
  stored.genre = take(lengths[3]);
  return stored;
}

std::string_view RunListing::Title(std::size_t chart) const { return TitlesOf(chart).shown; }

std::pair<std::string_view, std::string_view> RunListing::TitleAndArtist(std::size_t chart) const {
  const StoredTitles stored = TitlesOf(chart);
  return {stored.shown, stored.artist.value_or(std::string_view())};
}

// The title without its subtitle, unlike Title, which gives both as they are shown.
std::string_view RunListing::TitleAlone(std::size_t chart) const {
  return TitlesOf(chart).title.value_or(std::string_view());
}

std::string_view RunListing::Artist(std::size_t chart) const {
  return TitlesOf(chart).artist.value_or(std::string_view());
}

std::string_view RunListing::Genre(std::size_t chart) const {
  return TitlesOf(chart).genre.value_or(std::string_view());
}

// Appends the path and then the titles to the shared bytes, and pushes the row last. Until that
// push, rows_.size() is this chart's own index. The level counts are kept up in the same pass.
void RunListing::Add(const ChartEvent& event) {
  Row row{};
  row.path_begin = paths_.size();
  row.extra = kNoExtra;
  row.level = event.level.value_or(0);
  row.rule = static_cast<uint8_t>(event.rule);
  const ListedRule rule = ListedRuleOf(event);
  // Both rules are kept: the event's own, to rebuild the event for an export, and the one for the
  // list, to show and filter by.
  row.listed_rule = static_cast<uint8_t>(rule);
  row.action = static_cast<uint8_t>(ChartActionOf(rule, event.was_disabled, event.disabled_after));
  // The row's level is 0 when none was read, so this flag has to be asked before the number is
  // used.
  row.level_read = event.level.has_value();
  row.level_line = event.level_line;
  row.in_clear_list = event.cleared;
  row.was_disabled = event.was_disabled;
  row.disabled_after = event.disabled_after;
  row.renamed = !event.new_name.empty();
  row.lf_only_lines = event.lf_only_lines;
  if (!event.new_name.empty()) {
    // Only renamed charts get an entry. Charts are added by rising index, which keeps the entries
    // sorted for the binary search in NewNameOf.
    new_name_begins_.emplace_back(static_cast<uint32_t>(rows_.size()),
                                  static_cast<uint32_t>(new_names_.size()));
    new_names_ += event.new_name;
  }

  // Most paths convert whole and back: their text for people is all that is kept.
  const bool names_as_listed = std::all_of(event.real_names.begin(), event.real_names.end(),
                                           [](const std::string& real) { return real.empty(); });
  bool converts = false;
  if (names_as_listed) {
    std::string shown = platform_.ToUtf8(event.relative_path);
    // EventOf gets the listed path back by converting this text, so the text may stand alone only
    // if the way back yields the same bytes.
    converts = platform_.FromUtf8(shown) == event.relative_path;
    if (converts) paths_ += shown;
  }
  if (!converts) {
    // Name by name, as the list writes it: one name that does not convert keeps the others
    // readable.
    std::string_view path = event.relative_path;
    for (std::size_t index = 0;; ++index) {
      std::size_t slash = path.find('/');
      // A name's real name on disk is preferred; otherwise the listed name is converted for
      // people.
      if (index < event.real_names.size() && !event.real_names[index].empty()) {
        paths_ += event.real_names[index];
      } else {
        paths_ += TextForPeople(platform_, path.substr(0, slash));
      }
      if (slash == std::string_view::npos) break;
      paths_ += '/';
      path.remove_prefix(slash + 1);
    }
  }
  // Measured before the titles go in, since they follow in the same string and must not count as
  // path.
  row.path_size = static_cast<uint32_t>(paths_.size() - row.path_begin);
  AddTitles(event.titles);
  // Most rows need none of this and keep kNoExtra, which saves an Extra for each of them.
  if (!converts || event.refused || !event.new_real_name.empty()) {
    Extra extra;
    if (!converts) {
      extra.relative_path = std::string(event.relative_path);
      extra.real_names.assign(event.real_names.begin(), event.real_names.end());
    }
    if (event.refused) extra.refused = *event.refused;
    extra.new_real_name = event.new_real_name;
    // The index the new entry will have, taken before it is pushed.
    row.extra = static_cast<uint32_t>(extras_.size());
    extras_.push_back(std::move(extra));
  }
  rows_.push_back(row);

  if (event.was_disabled) ++disabled_before_;
  // Levels that do not count stay in the row but out of the table, which is indexed by level. The
  // total of charts disabled before, just above, includes them.
  if (event.level && LevelCounts(*event.level)) {
    const int32_t level = *event.level;
    ++levels_.seen[level];
    if (event.cleared) ++levels_.cleared[level];
    if (event.was_disabled) ++levels_.disabled_before[level];
    if (event.disabled_after) ++levels_.disabled_after[level];
  }
}

std::string_view RunListing::Path(std::size_t chart) const {
  return std::string_view(paths_).substr(rows_[chart].path_begin, rows_[chart].path_size);
}

void RunListing::set_game_directory(const GameDirectoryFacts& game) {
  game_directory_ = game;
  // Either separator the run takes, as the system writes it; none at the end, as the names
  // follow one.
  const char separator = platform_.PathSeparator();
  // This text is for showing; the directory's facts keep the path as given.
  game_path_ = TextForPeople(platform_, game.path);
  // With a backslash as separator, "C:\BM98/" becomes "C:\BM98". A path of separators only, such
  // as "/", becomes empty, and FullPath puts the one separator back.
  for (char& c : game_path_) {
    if (c == '\\' || c == '/') c = separator;
  }
  while (!game_path_.empty() && game_path_.back() == separator) game_path_.pop_back();
}

std::string RunListing::FullPath(std::size_t chart) const {
  std::string path = game_path_;
  path += platform_.PathSeparator();
  // Marks where the chart's part begins: only its slashes still need changing, as
  // set_game_directory has done the directory's.
  const std::size_t names = path.size();
  path += Path(chart);
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(names), path.end(), '/',
               platform_.PathSeparator());
  return path;
}

bool RunListing::WasDisabled(std::size_t chart) const { return rows_[chart].was_disabled; }

bool RunListing::DisabledAfter(std::size_t chart) const { return rows_[chart].disabled_after; }

bool RunListing::Refused(std::size_t chart) const {
  const Row& row = rows_[chart];
  return row.extra != kNoExtra && extras_[row.extra].refused.has_value();
}

bool RunListing::Renamed(std::size_t chart) const { return rows_[chart].renamed; }

// A new name runs from its own start to the start of the next one, or to the end of the string.
// Names "ab" and "cde" start at 0 and 2; the second ends at 5.
std::string_view RunListing::NewNameOf(std::size_t chart) const {
  if (!Renamed(chart)) return {};
  // An entry for this chart is sure to exist after the check above, and a second member of 0 sorts
  // no later than it, so the search lands on that entry.
  auto at = std::lower_bound(new_name_begins_.begin(), new_name_begins_.end(),
                             std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(chart), 0));
  const std::size_t end = at + 1 != new_name_begins_.end() ? (at + 1)->second : new_names_.size();
  return std::string_view(new_names_).substr(at->second, end - at->second);
}

ListedRule RunListing::Rule(std::size_t chart) const {
  return static_cast<ListedRule>(rows_[chart].listed_rule);
}

ChartAction RunListing::Action(std::size_t chart) const {
  return static_cast<ChartAction>(rows_[chart].action);
}

bool RunListing::LinesEndInLfOnly(std::size_t chart) const { return rows_[chart].lf_only_lines; }

std::optional<int32_t> RunListing::Level(std::size_t chart) const {
  const Row& row = rows_[chart];
  // A row can hold a number although no level line was found; it is not given out as a level here,
  // while Cleared and the counts do go by it.
  if (row.level_read && row.level_line) return row.level;
  return std::nullopt;
}

// Three answers: in the clear list, not in it, or none when no level was read or the level does
// not count.
std::optional<bool> RunListing::Cleared(std::size_t chart) const {
  const Row& row = rows_[chart];
  if (!row.level_read || !LevelCounts(row.level)) return std::nullopt;
  return row.in_clear_list;
}

std::string_view RunListing::RefusedReason(std::size_t chart) const {
  const Row& row = rows_[chart];
  if (row.extra == kNoExtra || !extras_[row.extra].refused) return {};
  return extras_[row.extra].refused->reason;
}

// Keeps each line twice under the same index: the original for exports and a readable text for the
// view.
void RunListing::SetUnmatched(std::vector<std::string> lines) {
  unmatched_ = std::move(lines);
  unmatched_texts_.clear();
  unmatched_texts_.reserve(unmatched_.size());
  for (const std::string& line : unmatched_) {
    unmatched_texts_.push_back(TextForPeople(platform_, line));
  }
}

std::string RunListing::UnmatchedText(std::size_t line) const { return unmatched_texts_[line]; }

// The event points to the caller's `relative_path` and `titles` and into this listing instead of
// owning everything, so all of them must outlive its use.
ChartEvent RunListing::EventOf(std::size_t chart, std::string* relative_path,
                               ChartTitles* titles) const {
  const Row& row = rows_[chart];
  const Extra* extra = row.extra == kNoExtra ? nullptr : &extras_[row.extra];
  ChartEvent event;
  if (extra && extra->relative_path) {
    event.relative_path = *extra->relative_path;
    event.real_names = extra->real_names;
  } else {
    *relative_path = platform_.FromUtf8(Path(chart));
    event.relative_path = *relative_path;
  }
  if (row.level_read) event.level = row.level;
  event.level_line = row.level_line;
  event.lf_only_lines = row.lf_only_lines;
  event.cleared = row.in_clear_list;
  event.was_disabled = row.was_disabled;
  event.disabled_after = row.disabled_after;
  event.rule = DecisionOf(row.rule);
  if (extra && extra->refused) event.refused = &*extra->refused;
  event.new_name = NewNameOf(chart);
  if (extra) event.new_real_name = extra->new_real_name;
  // A chart whose header was not read gets no titles, which differs from titles that are all
  // missing.
  if (const StoredTitles stored = TitlesOf(chart); stored.read) {
    auto text = [](std::optional<std::string_view> view) {
      return view ? std::optional<std::string>(*view) : std::nullopt;
    };
    *titles = ChartTitles{text(stored.title), text(stored.subtitle), text(stored.artist),
                          text(stored.genre)};
    event.titles = titles;
  }
  return event;
}

void RunListing::WriteChart(std::size_t chart, ChartList& list) const {
  std::string relative_path;
  ChartTitles titles;
  // The path and titles are locals, so the event is good only during this call.
  list.Chart(EventOf(chart, &relative_path, &titles));
}

void RunListing::WriteUnmatched(std::size_t line, ChartList& list) const {
  // Writes the original line, not the text made for people that the view shows.
  list.Unmatched(unmatched_[line]);
}

ListingView::ListingView(std::shared_ptr<const RunListing> listing) : listing_(std::move(listing)) {
  unmatched_texts_.reserve(listing_->unmatched_count());
  for (std::size_t line = 0; line < listing_->unmatched_count(); ++line) {
    unmatched_texts_.push_back(listing_->UnmatchedText(line));
  }
  // Refresh reads the order that Order makes, so the two always run in this sequence.
  Order();
  Refresh();
}

void ListingView::SetFilter(ListFilter filter) {
  // Has to be asked before filter_ changes. Going between charts and unmatched lines changes what
  // an index means, so the order must be made anew; between two chart filters it stays valid.
  const bool domain_changes = (filter == ListFilter::kUnmatched) != Unmatched();
  filter_ = filter;
  if (domain_changes) {
    // Unmatched lines have a single column, so a sort by column 3 falls back to the walk's order,
    // while a sort by column 0 carries over.
    if (sort_column_ >= ColumnCount()) sort_column_ = -1;
    Order();
  }
  Refresh();
}

void ListingView::SetSearch(std::string_view utf8) {
  // Lowered once here, as HoldsFolded expects, instead of for every row.
  search_ = AsciiLowered(utf8);
  Refresh();
}

// With equal sizes, holding the search can only mean being equal to it, letter case aside.
bool ListingView::SearchIs(std::string_view utf8) const {
  return utf8.size() == search_.size() && HoldsFolded(utf8, search_);
}

void ListingView::SortBy(int column, bool descending) {
  // Any column the current list does not have means the walk's order.
  sort_column_ = column >= 0 && column < ColumnCount() ? column : -1;
  descending_ = descending;
  Order();
  Refresh();
}

std::string_view ListingView::Notice() const {
  if (!Unmatched()) return {};
  return listing_texts::ClearRecordNotice(listing_->clear_record_encoding());
}

int ListingView::ColumnCount() const { return Unmatched() ? 1 : kListColumnCount; }

std::string_view ListingView::ColumnTitle(int column) const {
  if (Unmatched()) return listing_texts::kUnmatchedColumn;
  return listing_texts::ColumnName(static_cast<ListColumn>(column));
}

// Takes an index into the listing or the unmatched lines, not a row of the view; rows_ maps one to
// the other.
std::string_view ListingView::TextOf(uint32_t index) const {
  return Unmatched() ? std::string_view(unmatched_texts_[index]) : listing_->Path(index);
}

// Starts from the walk's order each time, so an earlier sort leaves no trace among rows that
// agree.
void ListingView::Order() {
  const std::size_t count = Unmatched() ? unmatched_texts_.size() : listing_->size();
  order_.resize(count);
  for (std::size_t i = 0; i < count; ++i) order_[i] = static_cast<uint32_t>(i);
  if (sort_column_ < 0) return;
  const RunListing& l = *listing_;
  // -1, 0 or 1 as row a sorts before, with, or after row b in the column's ascending order.
  std::function<int(uint32_t, uint32_t)> compare;
  // Declared out here because the comparison for songs refers to it until the sort is over.
  std::vector<SongKey> keys;
  // Turns a function that gives a row's key into a three-way comparison of two rows.
  auto by_key = [](auto key) {
    return [key](uint32_t a, uint32_t b) {
      auto x = key(a), y = key(b);
      return x < y ? -1 : (y < x ? 1 : 0);
    };
  };
  if (Unmatched() || sort_column_ == static_cast<int>(ListColumn::kPath)) {
    compare = [this](uint32_t a, uint32_t b) { return CompareFolded(TextOf(a), TextOf(b)); };
  } else {
    switch (static_cast<ListColumn>(sort_column_)) {
      case ListColumn::kPath:
        break;
      case ListColumn::kLevel:
        // Charts without a level first.
        compare = by_key([&l](uint32_t i) {
          std::optional<int32_t> level = l.Level(i);
          return level ? int64_t{*level} : INT64_MIN;
        });
        break;
      case ListColumn::kCleared:
        // Ascending order is unknown (0), not cleared (1), cleared (2).
        compare = by_key([&l](uint32_t i) {
          std::optional<bool> cleared = l.Cleared(i);
          return cleared ? (*cleared ? 2 : 1) : 0;
        });
        break;
      case ListColumn::kBefore:
        // False sorts before true, so enabled charts come first in ascending order.
        compare = by_key([&l](uint32_t i) { return l.WasDisabled(i); });
        break;
      case ListColumn::kAfter:
        compare = by_key([&l](uint32_t i) { return l.DisabledAfter(i); });
        break;
      case ListColumn::kRule:
        // By what the run does, then by the rule: the rows of one text sit together.
        compare = by_key([&l](uint32_t i) {
          // Joins two numbers into one key, the action weighing more. With a count of N, action 2
          // with rule 3 gives 2N + 3, still below 3N, the least key of action 3; this holds while
          // every rule is below N.
          return static_cast<int>(l.Action(i)) * listing_texts::kListedRuleCount +
                 static_cast<int>(l.Rule(i));
        });
        break;
      case ListColumn::kRefused:
        // Sorted by the text the cell shows rather than by the stored reason.
        compare = [&l](uint32_t a, uint32_t b) {
          return CompareFolded(listing_texts::RefusalText(l.RefusedReason(a)),
                               listing_texts::RefusalText(l.RefusedReason(b)));
        };
        break;
      case ListColumn::kTitle:
      case ListColumn::kArtist:
      case ListColumn::kGenre:
        keys = SongKeys(l, static_cast<ListColumn>(sort_column_));
        compare = [&l, &keys, column = static_cast<ListColumn>(sort_column_)](
                      uint32_t a, uint32_t b) { return CompareSongs(l, column, keys, a, b); };
        break;
    }
  }
  // Descending reverses the column's order only: rows that agree keep the walk's order.
  const int sign = descending_ ? -1 : 1;
  // Turning the sign keeps ties stable, which reversing the result would not. If charts 0 and 1
  // have level 5 and chart 2 has level 7, descending gives 2, 0, 1 and not 2, 1, 0.
  std::stable_sort(order_.begin(), order_.end(),
                   [&](uint32_t a, uint32_t b) { return sign * compare(a, b) < 0; });
}

bool ListingView::Found(uint32_t index) const {
  if (HoldsFolded(TextOf(index), search_)) return true;
  if (Unmatched()) return false;
  // The title here includes the subtitle, so a search may run across both. The genre is not
  // searched.
  const auto [title, artist] = listing_->TitleAndArtist(index);
  return HoldsFolded(title, search_) || HoldsFolded(artist, search_);
}

bool ListingView::Shows(uint32_t index) const {
  if (!search_.empty() && !Found(index)) return false;
  const RunListing& l = *listing_;
  switch (filter_) {
    case ListFilter::kChanged:
      // A refused rename counts as well, so a chart whose state is the same before and after can
      // still be listed.
      return l.WasDisabled(index) != l.DisabledAfter(index) || l.Renamed(index) || l.Refused(index);
    case ListFilter::kHiddenAfter:
      return l.DisabledAfter(index);
    case ListFilter::kVisibleAfter:
      return !l.DisabledAfter(index);
    case ListFilter::kUnreadOrNoLevel: {
      ListedRule rule = l.Rule(index);
      return rule == ListedRule::kNotRead || rule == ListedRule::kNoLevelLine ||
             rule == ListedRule::kLevelOutOfRange;
    }
    case ListFilter::kAll:
    // Here the index is that of an unmatched line, so nothing may be asked of the charts with it.
    case ListFilter::kUnmatched:
      return true;
  }
  return true;
}

// Picks from order_ without disturbing it, so the rows come out sorted and a new search costs one
// pass.
void ListingView::Refresh() {
  rows_.clear();
  for (uint32_t index : order_) {
    if (Shows(index)) rows_.push_back(index);
  }
  rows_.shrink_to_fit();
}

std::string ListingView::Cell(std::size_t row, int column) const {
  const uint32_t index = rows_[row];
  // Names in these lines are parted by backslashes, so the escaping is done between those.
  if (Unmatched()) return ShownPath(unmatched_texts_[index], '\\');
  const RunListing& l = *listing_;
  switch (static_cast<ListColumn>(column)) {
    case ListColumn::kPath:
      return ShownPath(l.Path(index), '/');
    case ListColumn::kLevel: {
      std::optional<int32_t> level = l.Level(index);
      return level ? std::to_string(*level) : std::string();
    }
    case ListColumn::kCleared: {
      std::optional<bool> cleared = l.Cleared(index);
      // An unknown answer leaves the cell empty instead of claiming that the chart is not cleared.
      if (!cleared) return {};
      return *cleared ? listing_texts::kCleared : listing_texts::kNotCleared;
    }
    case ListColumn::kBefore:
      return l.WasDisabled(index) ? listing_texts::kDisabled : listing_texts::kEnabled;
    case ListColumn::kAfter:
      return l.DisabledAfter(index) ? listing_texts::kDisabled : listing_texts::kEnabled;
    case ListColumn::kRule:
      return listing_texts::RuleText(l.Action(index), l.Rule(index), l.LinesEndInLfOnly(index));
    case ListColumn::kRefused:
      return std::string(listing_texts::RefusalText(l.RefusedReason(index)));
    case ListColumn::kTitle:
      return std::string(l.Title(index));
    case ListColumn::kArtist:
      return std::string(l.Artist(index));
    case ListColumn::kGenre:
      return std::string(l.Genre(index));
  }
  return {};
}

// `rows` are rows of the view, in the order wanted. Every path gets the line end, the last one
// too.
std::string ListingView::PathsOf(std::span<const std::size_t> rows,
                                 std::string_view line_end) const {
  std::string text;
  const char separator = listing_->platform().PathSeparator();
  for (std::size_t row : rows) {
    if (Unmatched()) {
      // The clear record's lines part their names with "\\".
      text += ShownPath(TextOf(rows_[row]), '\\');
    } else {
      text += ShownPath(listing_->FullPath(rows_[row]), separator);
    }
    text += line_end;
  }
  return text;
}

void ListingView::Export(ListFormat format, std::ostream& out) const {
  // Names in the text the command line writes for a run in this code page.
  TerminalForCodePage terminal(listing_->platform().code_page().id);
  std::unique_ptr<ChartList> list = MakeChartList(format, listing_->platform(), out);
  // Writes only the rows now shown, in the order shown, so filter, search and sort all apply to
  // the file.
  for (uint32_t index : rows_) {
    if (Unmatched()) {
      listing_->WriteUnmatched(index, *list);
    } else {
      listing_->WriteChart(index, *list);
    }
  }
}

// An empty text means that the file may be written; otherwise it is the message for the user,
// beginning with the path.
std::string ListingView::RefusalOf(const std::string& path) const {
  switch (JudgeListTarget(listing_->game_directory(), path)) {
    case ListTargetVerdict::kAllowed:
      return {};
    case ListTargetVerdict::kInsideTheGameDirectory:
      return TerminalToUtf8(path) + listing_texts::kInsideTheGameDirectory;
    case ListTargetVerdict::kCannotTell:
      return TerminalToUtf8(path) + listing_texts::kCannotTellWhereItLies;
  }
  return {};
}

std::string ListingView::ExportToFile(ListFormat format, const std::string& path) const {
  // Judged before the file is opened, so a refused target is never touched.
  if (std::string refusal = RefusalOf(path); !refusal.empty()) return refusal;
  OpenedOutputFile opened = OpenOutputFile(path);
  if (!opened.file) return opened.error;
  std::ostream& out = opened.file->stream();
  Export(format, out);
  // Buffered bytes may fail only now, on a full disk for instance, and an earlier failed write
  // still shows in the stream's state. Either has to stop the commit.
  if (!out.flush()) return InOutMessageUtf8(kErrorIoDevice);
  return opened.file->Commit();
}

std::string ListingView::LevelCell(int level, int field) const {
  const LevelTable& table = listing_->levels();
  // Field 0 is the row's heading. The row at kLevelCount, one past the last level, is the total.
  if (field == 0) return level < kLevelCount ? std::to_string(level) : listing_texts::kTotalRow;
  const LevelCounters* counters[] = {&table.seen, &table.cleared, &table.disabled_before,
                                     &table.disabled_after};
  // Fields 1 to 4 pick a counter in the order above, so level 7 with field 2 shows how many charts
  // of level 7 are cleared. Other fields must not be passed.
  const LevelCounters& counter = *counters[field - 1];
  int64_t value = 0;
  if (level < kLevelCount) {
    value = counter[level];
  } else {
    // Summed in 64 bits, as the separate counts are only 32 bits wide.
    for (int32_t count : counter) value += count;
  }
  return std::to_string(value);
}

namespace {

// The list window's runs place no report.
RunRequest WithoutReport(RunRequest request) {
  request.report_wanted = false;
  return request;
}

}  // namespace

ListingJob::ListingJob(Platform& platform, RunRequest request, bool dry_run)
    : platform_(platform), request_(WithoutReport(std::move(request))), dry_run_(dry_run) {}

ListingJob::~ListingJob() = default;

void ListingJob::Perform() {
  RunOptions options;
  options.dry_run = dry_run_;
  options.find_unmatched = dry_run_;
  // The run calls back into this object while it works: WalkStarting creates building_,
  // ChartHandled fills it, and both are over when this returns.
  result_ = PerformDisableRun(platform_, request_, *this, options);
  if (!building_) return;  // the checks failed
  building_->set_clear_record_encoding(result_.clear_record_encoding);
  if (result_.kind == RunResult::Kind::kDone) {
    building_->SetUnmatched(std::move(result_.unmatched_lines));
    // A vector that was moved from may hold anything, so it is emptied explicitly.
    result_.unmatched_lines.clear();
  } else {
    building_->set_cut_short(true);
    // A dry run that did not go through says nothing of the tree.
    if (dry_run_) return;
  }
  // A real run that was cut short gets here too, marked as such, so its list shows the charts it
  // reached. Until this line listing_ is not set, even while charts are being added.
  listing_ = std::move(building_);
}

void ListingJob::WalkStarting() {
  building_ = std::make_shared<RunListing>(platform_);
  building_->set_game_directory(FactsOfGameDirectory(platform_, request_.game_dir));
}

void ListingJob::ChartHandled(const ChartEvent& event) {
  building_->Add(event);
  // Relaxed is enough for a bare progress count. It orders no other memory, so seeing the number
  // does not entitle another thread to read building_.
  charts_seen_.fetch_add(1, std::memory_order_relaxed);
  // After the chart is listed: a real run's rename under way is done, and is on the list.
  if (cancelled()) throw SilentAbort();
}

void ListingJob::DirectoryEntered() {
  // Lets a cancel take effect between directories as well, where a long stretch may hold no
  // charts.
  if (cancelled()) throw SilentAbort();
}

void LastRunKeeper::RunStarted(const GameDirectoryFacts& game) {
  building_ = std::make_shared<RunListing>(platform_);
  building_->set_game_directory(game);
}

void LastRunKeeper::ChartHandled(const ChartEvent& event) {
  // Without a RunStarted before it there is no listing to fill, and the event is dropped.
  if (building_) building_->Add(event);
}

void LastRunKeeper::RunEnded(const RunResult& result) {
  // A run that never started a listing leaves the last one in place.
  if (!building_) return;
  // A run that did not finish still replaces the last listing, but is marked as cut short.
  building_->set_cut_short(result.kind != RunResult::Kind::kDone);
  building_->set_clear_record_encoding(result.clear_record_encoding);
  // The move leaves building_ null, so later events are ignored until the next RunStarted.
  last_ = std::move(building_);
}

}  // namespace lumwick
