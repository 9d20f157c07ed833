// The floor: the least work any program must do for a disable run on a tree, and nothing
// more. Per directory one listing; per chart one open, the reads up to its level line (one,
// for a real chart) and one close; per change one rename; per chart with a level one
// hash-set lookup of its path. No code page, no collation, no error texts: the clear list
// comes prepared (UTF-8, ASCII letters lowered, "/" between components), and the tree is
// assumed to hold no links, no case twins and nothing unreadable.
//
//   lumwick-floor GAME_DIR FLOOR_LIST EASY HARD
//
// Prints the level report in Lumwick's format, so that the benchmark can check that both
// made the same decisions.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kLevels = 17;

struct Tally {
  int easy = 0;
  int hard = 17;
  std::unordered_set<std::string> cleared;
  std::array<int, kLevels> sum{}, cleared_count{}, disabled{};
};

void LowerAscii(std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c - 'A' + 'a');
  }
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The value of the first "#playlevel" line, -1 without one; it needs no more than the
// value's own digits.
int ReadLevel(int fd) {
  char buffer[4096];
  std::string line;  // carries a line that runs over a block end
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return -1;
    line.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (;;) {
      std::size_t end = line.find('\r', start);
      if (end == std::string::npos) break;
      if (end - start >= 10 && strncasecmp(line.data() + start, "#playlevel", 10) == 0) {
        return std::atoi(line.c_str() + start + 10);
      }
      start = end + 1;
      if (start < line.size() && line[start] == '\n') ++start;
    }
    line.erase(0, start);
  }
}

void Walk(int dir_fd, std::string& path, Tally& tally) {
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    close(dir_fd);
    return;
  }
  std::vector<std::string> created;  // a renamed entry may be listed again
  const std::size_t base = path.size();
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type == DT_DIR) {
      path.append("/").append(name);
      LowerAscii(path, base);
      int sub = openat(dir_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub >= 0) Walk(sub, path, tally);
      path.resize(base);
      continue;
    }
    bool seen = false;
    for (const std::string& made : created) seen = seen || made == name;
    if (seen) continue;
    std::string lower(name);
    LowerAscii(lower, 0);
    std::string current(name);
    if (EndsWith(lower, ".$$$")) {
      lower.replace(lower.size() - 4, 4, ".bms");
      if (renameat(dir_fd, current.c_str(), dir_fd, lower.c_str()) != 0) continue;
      created.push_back(lower);
      current = lower;
    }
    if (!EndsWith(lower, ".bms")) continue;
    int fd = openat(dir_fd, current.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    int level = ReadLevel(fd);
    close(fd);
    if (level < 0 || level >= kLevels) continue;
    ++tally.sum[level];
    path.append("/").append(lower);
    bool cleared = tally.cleared.count(path) != 0;
    path.resize(base);
    if (cleared) ++tally.cleared_count[level];
    if ((cleared && level <= tally.easy) || (!cleared && level >= tally.hard)) {
      std::string disabled = lower.substr(0, lower.size() - 4) + ".$$$";
      if (renameat(dir_fd, current.c_str(), dir_fd, disabled.c_str()) == 0) {
        created.push_back(disabled);
        ++tally.disabled[level];
      }
    }
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: lumwick-floor GAME_DIR FLOOR_LIST EASY HARD\n");
    return 64;
  }
  Tally tally;
  tally.easy = std::atoi(argv[3]);
  tally.hard = std::atoi(argv[4]);
  {
    int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::perror(argv[2]);
      return 2;
    }
    std::string list;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
      list.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    std::size_t start = 0;
    for (std::size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) {
      // Kept with a leading "/", the form the walk's paths have.
      tally.cleared.emplace("/" + list.substr(start, end - start));
    }
  }
  int top = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) {
    std::perror(argv[1]);
    return 2;
  }
  std::string path;
  Walk(top, path, tally);
  std::string report = "Level\tSum\tCleared\tDisabled\r\n";
  for (int level = 0; level < kLevels; ++level) {
    report += std::to_string(level) + "\t" + std::to_string(tally.sum[level]) + "\t" +
              std::to_string(tally.cleared_count[level]) + "\t" +
              std::to_string(tally.disabled[level]) + "\r\n";
  }
  std::fwrite(report.data(), 1, report.size(), stdout);
  return 0;
}
