// Writes one benchmark tree:
//
//   lumwick-bench-gen DIR CHARTS DIRECTORIES SEED
//
// DIR/game is the game directory, with clear.dat in UTF-8; DIR/clear.utf8 and
// DIR/clear.sjis are its clear.dat in UTF-8 and in Shift-JIS, DIR/floor.lst the floor's
// clear list. Prints "charts directories clear-lines chart-bytes".

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tree_gen.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: lumwick-bench-gen DIR CHARTS DIRECTORIES SEED\n");
    return 64;
  }
  try {
    using namespace lumwick::bench;
    std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    TreeSpec spec;
    spec.charts = std::atoi(argv[2]);
    spec.directories = std::atoi(argv[3]);
    spec.seed = std::strtoull(argv[4], nullptr, 10);
    GeneratedTree tree = GenerateTree(spec, dir + "/game");
    WriteFile(dir + "/clear.utf8", tree.clear_utf8);
    WriteFile(dir + "/clear.sjis", tree.clear_shift_jis);
    WriteFile(dir + "/floor.lst", tree.floor_list);
    WriteFile(dir + "/game/clear.dat", tree.clear_utf8);
    std::printf("%d %d %d %llu\n", tree.charts, tree.directories, tree.clear_lines,
                static_cast<unsigned long long>(tree.bytes));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumwick-bench-gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
