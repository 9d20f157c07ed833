/*
 * Creates a reproducible tree of chart files on disk and the matching clear lists in memory.
 * GenerateTree makes the directories first, then the charts inside them, then picks the cleared
 * charts from those just written, so each clear line stems from a generated chart. One seeded
 * generator serves all of these steps, so an added, removed or reordered draw changes what is
 * generated after it. Names and clear lines are built in UTF-8; ToShiftJis converts Japanese
 * titles and the finished record. A failure throws and leaves on disk whatever was already
 * written.
 */
#include "tree_gen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace lumwick::bench {

namespace {

// SplitMix64: small, fast, and the same on every platform, unlike the standard
// distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, bound).
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
  // The top 53 bits, scaled by 2^-53, give a value in [0, 1): p = 0 never succeeds and p = 1
  // always does. Either way one draw is used up.
  bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    // The list must not be empty, since its size becomes the divisor in Below.
    return items[Below(static_cast<uint32_t>(items.size()))];
  }

 private:
  uint64_t state_;
};

// Japanese words that code page 932 holds; ソ, 表 and 能 end in the byte 0x5C there, the
// backslash's code, as many real names do.
const std::vector<std::string> kJapanese = {"譜面",   "東方", "ボス曲",   "ソナタ", "表題曲",
                                            "夢幻",   "桜",   "星空",     "段位",   "発狂",
                                            "雪月花", "能面", "アレンジ", "ノーツ", "恋の歌"};
const std::vector<std::string> kDirWords = {"Pack",  "BMS OF FIGHTERS", "[Artist] Title", "Event",
                                            "SONGS", "insane",          "Normal Set"};
const std::vector<std::string> kChartWords = {"song",   "Track",    "HYPER", "another",
                                              "Normal", "beginner", "EX",    "7key_sp"};
const std::vector<std::string> kGenres = {"TECHNO", "Trance", "J-POP", "ARTCORE", "DnB"};

// Bytes of multi-byte UTF-8 characters lie outside A to Z, so Japanese names pass through
// unchanged, whatever the locale.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

struct Dir {
  std::string relative;  // "/" between components; empty for none
  // 1 for a directory directly below the game directory, 3 at most.
  int depth = 0;
};

struct ChartName {
  std::string stem;       // as stored, without extension
  std::string extension;  // as stored: ".bms", ".BMS", ".Bms" or ".$$$"
};

// The title goes in byte for byte, so the caller must already have encoded it.
std::string ChartContent(Random& random, const std::string& title, bool has_level) {
  std::string text;
  if (random.Chance(0.1)) text += "\r\n";
  text += "*---------------------- HEADER FIELD\r\n\r\n";
  text += "#PLAYER 1\r\n";
  text += "#GENRE " + random.Pick(kGenres) + "\r\n";
  text += "#TITLE " + title + "\r\n";
  text += "#ARTIST obj. " + std::to_string(random.Below(500)) + "\r\n";
  text += "#BPM " + std::to_string(90 + random.Below(120)) + "\r\n";
  if (has_level) {
    uint32_t form = random.Below(20);
    const char* keyword = form == 0 ? "#playlevel" : form == 1 ? "#PlayLevel" : "#PLAYLEVEL";
    // About 3 in 100 levels fall in 17 to 99, the others in 0 to 16.
    int level = random.Chance(0.03) ? 17 + static_cast<int>(random.Below(83))
                                    : static_cast<int>(random.Below(17));
    text += std::string(keyword) + " " + std::to_string(level) + "\r\n";
  }
  text += "#RANK " + std::to_string(random.Below(4)) + "\r\n\r\n";
  // 8 to 31 sounds, so the highest index is 1F and two hex digits are enough.
  uint32_t sounds = 8 + random.Below(24);
  char line[64];
  for (uint32_t i = 1; i <= sounds; ++i) {
    std::snprintf(line, sizeof line, "#WAV%02X sound%03u.wav\r\n", i, i);
    text += line;
  }
  text += "\r\n*---------------------- MAIN DATA FIELD\r\n\r\n";
  uint32_t measures = 10 + random.Below(30);
  for (uint32_t m = 0; m < measures; ++m) {
    std::snprintf(line, sizeof line, "#%03u11:", m);
    text += line;
    for (int i = 0; i < 8; ++i) {
      // A filled slot holds 1 to `sounds`, so it refers only to a #WAV line written above; the
      // others hold 00.
      std::snprintf(line, sizeof line, "%02X", random.Chance(0.4) ? 1 + random.Below(sounds) : 0);
      text += line;
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace

void WriteFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create", path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes; `done` makes the next round go on from there. Empty
    // content skips the loop and leaves an empty file.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      Fail("cannot write", path);
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on close.
  if (close(fd) != 0) Fail("cannot close", path);
}

std::string ToShiftJis(const std::string& utf8) {
  // ICU calls do nothing once the status holds a failure, so a single check after both converters
  // are closed covers opening and converting, and neither converter leaks.
  UErrorCode status = U_ZERO_ERROR;
  UConverter* to = ucnv_open("ibm-943_P15A-2003", &status);
  UConverter* from = ucnv_open("UTF-8", &status);
  // Room enough: no character grows when it goes from UTF-8 to Shift-JIS. The rest is cut off
  // below.
  std::string out(utf8.size() * 2 + 16, '\0');
  char* target = out.data();
  const char* source = utf8.data();
  ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, utf8.data() + utf8.size(),
                 nullptr, nullptr, nullptr, nullptr, true, true, &status);
  ucnv_close(to);
  ucnv_close(from);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("Shift-JIS: ") + u_errorName(status));
  out.resize(static_cast<std::size_t>(target - out.data()));
  return out;
}

GeneratedTree GenerateTree(const TreeSpec& spec, const std::string& game_dir) {
  // At least one directory is needed, because each chart draws its directory with
  // Below(directories).
  if (spec.charts < 0 || spec.directories < 1) throw std::runtime_error("bad tree size");
  Random random(spec.seed);
  GeneratedTree tree;
  if (mkdir(game_dir.c_str(), 0755) != 0) Fail("cannot make", game_dir);

  // Directories nested one to three deep; a parent always comes before its children.
  std::vector<Dir> dirs;
  std::vector<int> parents;  // dirs that may hold another level
  // The first quarter is placed at the top, 1250 of 5000; with fewer than four directories the
  // division gives 0, so max keeps one.
  const int top_level = std::max(1, spec.directories / 4);
  for (int i = 0; i < spec.directories; ++i) {
    // The index at the end keeps directory names apart, so mkdir meets no duplicate.
    std::string name = random.Chance(spec.japanese_share)
                           ? random.Pick(kJapanese) + random.Pick(kJapanese) + std::to_string(i)
                           : random.Pick(kDirWords) + " " + std::to_string(i);
    Dir dir;
    if (i < top_level || parents.empty() || random.Chance(0.3)) {
      dir = {name, 1};
    } else {
      const Dir& parent = dirs[static_cast<std::size_t>(random.Pick(parents))];
      dir = {parent.relative + "/" + name, parent.depth + 1};
    }
    std::string path = game_dir + "/" + dir.relative;
    if (mkdir(path.c_str(), 0755) != 0) Fail("cannot make", path);
    // `i` is the position this directory takes in `dirs` at the end of the round, so each round
    // must append exactly one. Leaving out depth 3 caps the nesting.
    if (dir.depth < 3) parents.push_back(i);
    // Files that are no charts, as packs carry them.
    if (random.Chance(0.5)) WriteFile(path + "/readme.txt", "Thanks for playing.\r\n");
    if (random.Chance(0.2)) WriteFile(path + "/preview.ogg", std::string(256, '\x4f'));
    // Not counted in tree.charts or tree.bytes.
    if (random.Chance(0.1)) WriteFile(path + "/Extra.bme", ChartContent(random, "extra", true));
    dirs.push_back(std::move(dir));
  }
  tree.directories = spec.directories;

  // Charts, each in a directory picked at random; the index in every name keeps names
  // apart, also in letter case.
  struct Chart {
    int dir;
    ChartName name;
  };
  std::vector<Chart> charts;
  charts.reserve(static_cast<std::size_t>(spec.charts));
  for (int i = 0; i < spec.charts; ++i) {
    Chart chart;
    chart.dir = static_cast<int>(random.Below(static_cast<uint32_t>(spec.directories)));
    bool japanese = random.Chance(spec.japanese_share);
    std::string title = japanese ? random.Pick(kJapanese) + random.Pick(kJapanese)
                                 : random.Pick(kChartWords) + " " + std::to_string(i);
    std::string stem = japanese ? title + "_" + std::to_string(i)
                                : random.Pick(kChartWords) + "_" + std::to_string(i);
    if (random.Chance(0.05)) stem += ".v2";  // a dot before the extension
    uint32_t form = random.Below(100);
    std::string extension = form < 70 ? ".bms" : form < 85 ? ".BMS" : ".Bms";
    // Replaces the extension drawn above, whose letter case is then lost; the clear record below
    // falls back to ".bms" for such a chart.
    if (random.Chance(spec.disabled_share)) extension = ".$$$";
    chart.name = {stem, extension};
    // Only the title inside the file becomes Shift-JIS; the file's name stays UTF-8.
    std::string content = ChartContent(random, japanese ? ToShiftJis(title) : title,
                                       !random.Chance(spec.no_level_share));
    WriteFile(game_dir + "/" + dirs[static_cast<std::size_t>(chart.dir)].relative + "/" + stem +
                  extension,
              content);
    tree.bytes += content.size();
    charts.push_back(std::move(chart));
  }
  tree.charts = spec.charts;

  // The clear record: a share of the charts, in the order they were played, each by its
  // path below the game directory in the ".bms" form the game knew it by.
  std::vector<int> order(charts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Fisher-Yates shuffle: each position from the end swaps with one at or before it. Cutting the
  // list afterwards gives a random choice without duplicates.
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random.Below(i)]);
  // Rounds to the nearest count: 5 charts at 0.5 give 3. The share must not exceed 1, or resize
  // would pad the list with chart 0.
  order.resize(static_cast<std::size_t>(spec.charts * spec.clear_share + 0.5));
  std::string record;
  for (int index : order) {
    const Chart& chart = charts[static_cast<std::size_t>(index)];
    std::string extension = chart.name.extension == ".$$$" ? ".bms" : chart.name.extension;
    std::string relative =
        dirs[static_cast<std::size_t>(chart.dir)].relative + "/" + chart.name.stem + extension;
    // Taken before the separators and letter case change below, as the floor's list keeps "/".
    tree.floor_list += LowerAscii(relative) + "\n";
    for (char& c : relative) {
      if (c == '/') c = '\\';
    }
    uint32_t form = random.Below(10);
    // Two lines in ten are uppercased and one lowercased, so a reader must match without regard to
    // ASCII case.
    if (form < 2) {
      relative = UpperAscii(relative);
    } else if (form < 3) {
      relative = LowerAscii(relative);
    }
    record += relative + "\r\n";
  }
  tree.clear_lines = static_cast<int>(order.size());
  tree.clear_utf8 = record;
  // Converted last: in Shift-JIS the second byte of a character can equal an ASCII letter, so
  // changing case after this would damage Japanese names.
  tree.clear_shift_jis = ToShiftJis(record);
  return tree;
}

}  // namespace lumwick::bench
