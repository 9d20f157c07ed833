#pragma once

// Builds game trees that look like a player's library, for the benchmark: the same spec and
// seed always give the same tree, byte for byte.

#include <cstdint>
#include <string>

namespace lumwick::bench {

struct TreeSpec {
  int charts = 10000;
  int directories = 5000;
  uint64_t seed = 1;
  double clear_share = 0.5;      // of the charts, listed in clear.dat
  double disabled_share = 0.1;   // of the charts, stored as ".$$$"
  double japanese_share = 0.12;  // of the names (directories and charts)
  double no_level_share = 0.02;  // charts without a level line
};

struct GeneratedTree {
  int charts = 0;
  int directories = 0;
  int clear_lines = 0;
  uint64_t bytes = 0;           // all chart bytes written
  std::string clear_utf8;       // clear.dat as a UTF-8 locale's game writes it
  std::string clear_shift_jis;  // the same lines in Shift-JIS, as a Japanese game writes them
  // The floor's form of the clear list: one line per chart, UTF-8, ASCII letters lowered,
  // "/" between components.
  std::string floor_list;
};

// Writes the tree below `game_dir` (created; it must not exist yet) and returns both forms
// of its clear.dat without writing either into the tree. Throws std::runtime_error when the
// file system refuses.
GeneratedTree GenerateTree(const TreeSpec& spec, const std::string& game_dir);

// UTF-8 to Shift-JIS (Windows code page 932).
std::string ToShiftJis(const std::string& utf8);

// Writes a whole file; throws std::runtime_error when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace lumwick::bench
