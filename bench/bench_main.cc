// Measures lumwick-cli against the floor program on generated game trees and prints the
// figures as a Markdown table.
//
//   lumwick-bench --lumwick PATH --floor PATH --work DIR [--runs K] [--sizes N,N...]
//                 [--dirs M] [--seed S] [--easy E] [--hard H] [--cold]
//   lumwick-bench --lumwick PATH --floor PATH --work DIR --huge-chart-mib MIB
//
// Each program runs as its own process, started through lumwick-measure (beside this
// program), so that its time and peak resident memory are its own. The programs take turns
// on the same tree, in a rotating order, after one warm-up run each; every run must print
// the same level report, so all of them did the same work. The work directory must not
// exist yet; it is removed at the end. Trees come from lumwick-bench-gen, beside this
// program too.
//
// Each tree is measured as a first run (without the level cache) from a tree with every chart
// shown, from the tree the same levels left, and from the tree other levels left; as a
// repeat run (with the cache), and as one after a tenth of the charts were touched. The
// floor renames only the charts whose state changes, as Lumwick does; the floor that renames
// as the step-by-step run did (every hidden chart twice) gives one more line.
//
// --cold adds a second table: Lumwick, the floor and the parallel floor (the floor with
// read-ahead) with the page cache dropped before every run, which needs root.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace lumwick::bench {
namespace {

namespace fs = std::filesystem;

struct Options {
  std::string lumwick;
  std::string floor;
  std::string work;
  int runs = 5;
  std::vector<int> sizes = {10000, 100000};
  int dirs = 5000;
  uint64_t seed = 20260101;
  std::string easy = "3";
  std::string hard = "12";
  int huge_chart_mib = 0;
  bool cold = false;
};

// Writes what is cached to disk and drops the page cache, dentries and inodes; an empty
// string, or why it could not.
std::string DropCaches() {
  sync();
  int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  std::string why;
  if (write(fd, "3\n", 2) != 2) why = std::strerror(errno);
  close(fd);
  return why;
}

struct Sample {
  double wall_ms = 0;
  double cpu_ms = 0;
  long peak_rss_kib = 0;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Beside(const std::string& program) {
  return fs::read_symlink("/proc/self/exe").parent_path() / program;
}

// Runs a program with `env_overrides` added to this process's environment, through
// lumwick-measure, which times it and reads its peak memory; its standard output goes to
// the file `out`, its standard error to `err`.
Sample Spawn(const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env_overrides, const std::string& out,
             const std::string& err, int* exit_status) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (env_overrides.count(name) == 0) env_strings.push_back(entry);
  }
  for (const auto& [name, value] : env_overrides) env_strings.push_back(name + "=" + value);
  std::vector<std::string> helper_args = {Beside("lumwick-measure"), out, err};
  helper_args.insert(helper_args.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (const std::string& a : helper_args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env_strings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  std::string figures = out + ".measure";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, figures.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid;
  int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(error));
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("lumwick-measure failed on " + args[0]);
  }
  long long wall_ns = 0, cpu_us = 0;
  Sample sample;
  std::istringstream(ReadFile(figures)) >> wall_ns >> cpu_us >> sample.peak_rss_kib >> *exit_status;
  sample.wall_ms = wall_ns / 1e6;
  sample.cpu_ms = cpu_us / 1e3;
  return sample;
}

// The charts a level report counted: its Sum column added up.
int CountedCharts(const std::string& report) {
  std::istringstream lines(report);
  std::string line;
  std::getline(lines, line);  // the header
  int total = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int level = 0, sum = 0;
    fields >> level >> sum;
    total += sum;
  }
  return total;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One contender on a tree: how to run it and what it measured.
struct Contender {
  std::string label;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string clear_record;  // a file copied to clear.dat before each run; empty for none
  std::vector<Sample> samples;
  // Done before each run, unmeasured: brings the tree to the state the run is to start from.
  std::function<void()> prepare = {};

  double MedianWall() const {
    std::vector<double> v;
    for (const Sample& s : samples) v.push_back(s.wall_ms);
    return Median(v);
  }
  double MedianCpu() const {
    std::vector<double> v;
    for (const Sample& s : samples) v.push_back(s.cpu_ms);
    return Median(v);
  }
  long PeakRss() const {
    long peak = 0;
    for (const Sample& s : samples) peak = std::max(peak, s.peak_rss_kib);
    return peak;
  }
};

class Bench {
 public:
  explicit Bench(const Options& options) : options_(options) {}

  // Runs a contender once; checks that it ended well and printed the expected report.
  Sample RunOnce(Contender& c, const std::string& game_dir, std::string* expected_report,
                 bool cold = false) {
    if (!c.clear_record.empty()) {
      fs::copy_file(c.clear_record, game_dir + "/clear.dat", fs::copy_options::overwrite_existing);
    }
    if (c.prepare) c.prepare();
    if (cold) {
      if (std::string why = DropCaches(); !why.empty()) {
        throw std::runtime_error("cannot drop the page cache: " + why);
      }
    }
    std::string out = options_.work + "/stdout", err = options_.work + "/stderr";
    int status = 0;
    Sample sample = Spawn(c.args, c.env, out, err, &status);
    std::string report = ReadFile(out), errors = ReadFile(err);
    if (status != 0 || !errors.empty()) {
      throw std::runtime_error(c.label + " ended with status " + std::to_string(status) + ": " +
                               errors.substr(0, 2000));
    }
    if (expected_report->empty()) {
      *expected_report = report;
    } else if (report != *expected_report) {
      throw std::runtime_error(c.label + " made other decisions than the run before it:\n" +
                               report + "\nexpected:\n" + *expected_report);
    }
    return sample;
  }

  // The contenders take turns, in an order that rotates every round. A cold measure needs
  // no warm-up: every run starts from an empty cache.
  void Measure(std::vector<Contender>& contenders, const std::string& game_dir, std::string* report,
               bool cold = false) {
    if (!cold) {
      for (Contender& c : contenders) RunOnce(c, game_dir, report);  // warm-up
    }
    for (int round = 0; round < options_.runs; ++round) {
      for (std::size_t i = 0; i < contenders.size(); ++i) {
        Contender& c = contenders[(i + static_cast<std::size_t>(round)) % contenders.size()];
        c.samples.push_back(RunOnce(c, game_dir, report, cold));
      }
    }
  }

  // Brings every hidden chart back, so that the next run starts from a tree it changes: a
  // run whose levels hide nothing.
  std::function<void()> ShowEverything(const std::string& game_dir) const {
    return [this, game_dir] {
      std::string out = options_.work + "/prepare.out", err = options_.work + "/prepare.err";
      int status = 0;
      Spawn({options_.lumwick, "--no-report", "--easy", "-1", "--hard", "17", game_dir},
            {{"LC_ALL", "en_US.UTF-8"}}, out, err, &status);
      if (status != 0) throw std::runtime_error("cannot show every chart: " + ReadFile(err));
    };
  }

  // Gives every tenth chart a new modification time, as a program that rewrites charts does.
  static std::function<void()> TouchATenth(const std::string& game_dir) {
    return [game_dir] {
      int seen = 0;
      const auto now = fs::file_time_type::clock::now();
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game_dir)) {
        std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".bms" && ext != ".$$$")) continue;
        if (seen++ % 10 == 0) fs::last_write_time(entry.path(), now);
      }
    };
  }

  std::vector<std::string> Cli(const std::string& game_dir, bool cache, const std::string& easy,
                               const std::string& hard) const {
    std::vector<std::string> cli = {options_.lumwick, "--easy", easy, "--hard", hard, game_dir};
    if (!cache) cli.insert(cli.begin() + 1, "--no-cache");
    return cli;
  }
  std::vector<std::string> Floor(const std::string& dir, const std::string& game_dir,
                                 const std::string& option = "") const {
    std::vector<std::string> floor = {options_.floor, game_dir, dir + "/floor.lst", options_.easy,
                                      options_.hard};
    if (!option.empty()) floor.insert(floor.begin() + 1, option);
    return floor;
  }

  // Before each run, unmeasured: a run with the other levels (--easy E-2 --hard H-2), so
  // that the run then measured shows and hides the charts whose state those levels change,
  // about a ninth of them on the generated trees.
  std::function<void()> OtherLevelsFirst(const std::string& game_dir) const {
    return [this, game_dir] {
      std::string out = options_.work + "/prepare.out", err = options_.work + "/prepare.err";
      int status = 0;
      Spawn(
          {options_.lumwick, "--no-report", "--easy", std::to_string(std::stoi(options_.easy) - 2),
           "--hard", std::to_string(std::stoi(options_.hard) - 2), game_dir},
          {{"LC_ALL", "en_US.UTF-8"}}, out, err, &status);
      if (status != 0) throw std::runtime_error("cannot run the other levels: " + ReadFile(err));
    };
  }

  // The first run: every chart shown before it, so that it hides a quarter of them; Lumwick
  // without its level cache (a first run has none), in both encodings, and the floor. With
  // `cold`, the page cache is dropped before each, and the parallel floor joins.
  std::vector<Contender> FirstRunContenders(const std::string& dir, const std::string& game_dir,
                                            bool cold) {
    std::vector<std::string> cli = Cli(game_dir, false, options_.easy, options_.hard);
    std::vector<std::string> floor = Floor(dir, game_dir);
    std::map<std::string, std::string> utf8 = {{"LC_ALL", "en_US.UTF-8"}};
    if (cold) {
      return {
          {"Lumwick, UTF-8, cold", cli, utf8, dir + "/clear.utf8", {}, ShowEverything(game_dir)},
          {"floor, cold", floor, {}, {}, {}, ShowEverything(game_dir)},
          {"parallel floor, cold",
           Floor(dir, game_dir, "--read-ahead"),
           {},
           {},
           {},
           ShowEverything(game_dir)},
      };
    }
    return {
        {"Lumwick, UTF-8", cli, utf8, dir + "/clear.utf8", {}, ShowEverything(game_dir)},
        {"floor", floor, {}, {}, {}, ShowEverything(game_dir)},
        {"Lumwick, code page 932",
         cli,
         {{"LC_ALL", "ja_JP.UTF-8"}},
         dir + "/clear.sjis",
         {},
         ShowEverything(game_dir)},
    };
  }

  // A first run on the tree a run with the same levels left: nothing to rename.
  std::vector<Contender> SameLevelsContenders(const std::string& dir, const std::string& game_dir) {
    std::vector<std::string> cli = Cli(game_dir, false, options_.easy, options_.hard);
    return {
        {"Lumwick, UTF-8, same levels", cli, {{"LC_ALL", "en_US.UTF-8"}}, dir + "/clear.utf8", {}},
        {"floor, same levels", Floor(dir, game_dir), {}, {}, {}},
        {"Lumwick, code page 932, same levels",
         cli,
         {{"LC_ALL", "ja_JP.UTF-8"}},
         dir + "/clear.sjis",
         {}},
    };
  }

  // A first run on the tree a run with other levels left (see OtherLevelsFirst).
  std::vector<Contender> FlipContenders(const std::string& dir, const std::string& game_dir) {
    return {
        {"Lumwick, UTF-8, other levels before",
         Cli(game_dir, false, options_.easy, options_.hard),
         {{"LC_ALL", "en_US.UTF-8"}},
         dir + "/clear.utf8",
         {},
         OtherLevelsFirst(game_dir)},
        {"floor, other levels before",
         Floor(dir, game_dir),
         {},
         {},
         {},
         OtherLevelsFirst(game_dir)},
    };
  }

  // The repeat run: the same levels again, with the level cache a run made after the tree
  // last changed (see SettleForRepeats); the floor on the same tree renames nothing either,
  // so the two take turns.
  std::vector<Contender> RepeatContenders(const std::string& dir, const std::string& game_dir,
                                          bool cold) {
    std::vector<std::string> cli = Cli(game_dir, true, options_.easy, options_.hard);
    std::map<std::string, std::string> utf8 = {{"LC_ALL", "en_US.UTF-8"}};
    if (cold) return {{"Lumwick, UTF-8, repeat run, cold", cli, utf8, dir + "/clear.utf8", {}}};
    return {{"Lumwick, UTF-8, repeat run", cli, utf8, dir + "/clear.utf8", {}},
            {"floor, repeat run", Floor(dir, game_dir), {}, {}, {}}};
  }

  // A repeat run after a tenth of the charts were touched just before it.
  Contender TouchedContender(const std::string& dir, const std::string& game_dir, bool cold) {
    return {cold ? "Lumwick, UTF-8, a tenth touched, cold" : "Lumwick, UTF-8, a tenth touched",
            Cli(game_dir, true, options_.easy, options_.hard),
            {{"LC_ALL", "en_US.UTF-8"}},
            dir + "/clear.utf8",
            {},
            TouchATenth(game_dir)};
  }

  // What a player's next run meets: the tree as the last run left it, and a level cache
  // written by a run made more than the cache's clock tick (two seconds) after the last
  // change of any chart.
  void SettleForRepeats(Contender& repeat, const std::string& game_dir, std::string* report) {
    sleep(3);
    RunOnce(repeat, game_dir, report);
  }

  // One line of the table: Lumwick's figures beside those of the floor measured with it.
  struct Line {
    int charts, dirs;
    std::string run;
    double wall, cpu, floor_wall, floor_cpu;
    long rss, floor_rss;
    double Ratio() const { return wall / floor_wall; }
  };
  static Line LineOf(int charts, int dirs, const std::string& run, const Contender& c,
                     const Contender& floor) {
    return {charts,
            dirs,
            run,
            c.MedianWall(),
            c.MedianCpu(),
            floor.MedianWall(),
            floor.MedianCpu(),
            c.PeakRss(),
            floor.PeakRss()};
  }

  void PrintLines(const std::vector<Line>& lines) const {
    auto mib = [](long kib) { return kib / 1024.0; };
    std::printf(
        "| charts | dirs | run | Lumwick ms | floor ms | ratio | ratio (cpu) | Lumwick peak RSS "
        "| floor peak RSS |\n");
    std::printf("|---:|---:|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Line& l : lines) {
      std::printf("| %d | %d | %s | %.0f | %.0f | %.2f | %.2f | %.1f MiB | %.1f MiB |\n", l.charts,
                  l.dirs, l.run.c_str(), l.wall, l.floor_wall, l.Ratio(), l.cpu / l.floor_cpu,
                  mib(l.rss), mib(l.floor_rss));
    }
    std::printf("\n");
  }

  void RunSizes() {
    std::vector<Line> warm, cold_lines;
    std::string cold_skipped;
    if (options_.cold) {
      cold_skipped = DropCaches();
      if (!cold_skipped.empty()) {
        std::fprintf(stderr, "not measuring cold runs: cannot drop the page cache (%s)\n",
                     cold_skipped.c_str());
      }
    }
    struct Scale {
      int charts;
      double utf8, cp932, floor;
    };
    std::vector<Scale> scales;
    for (int size : options_.sizes) {
      std::string dir = options_.work + "/tree-" + std::to_string(size);
      std::fprintf(stderr, "generating %d charts in %d directories...\n", size, options_.dirs);
      TreeFacts tree = Generate(dir, size);
      std::string game_dir = dir + "/game";
      const int dirs = tree.directories;
      std::fprintf(stderr, "measuring (%d rounds)...\n", options_.runs);
      std::string report;
      std::vector<Contender> first = FirstRunContenders(dir, game_dir, false);
      Measure(first, game_dir, &report);
      warm.push_back(LineOf(size, dirs, "first run from all shown, UTF-8", first[0], first[1]));
      warm.push_back(LineOf(size, dirs, "first run from all shown, cp932", first[2], first[1]));
      scales.push_back({size, first[0].MedianWall(), first[2].MedianWall(), first[1].MedianWall()});

      std::vector<Contender> same = SameLevelsContenders(dir, game_dir);
      Measure(same, game_dir, &report);
      warm.push_back(LineOf(size, dirs, "first run, same levels, UTF-8", same[0], same[1]));
      warm.push_back(LineOf(size, dirs, "first run, same levels, cp932", same[2], same[1]));

      std::vector<Contender> flip = FlipContenders(dir, game_dir);
      Measure(flip, game_dir, &report);
      warm.push_back(LineOf(size, dirs, "first run, levels changed, UTF-8", flip[0], flip[1]));

      // The step-by-step floor alone: its renames (every hidden chart restored and hidden
      // again) change the charts' identities, which a repeat run measured in turn with it
      // would read again.
      std::vector<Contender> steps = {
          {"floor, step by step", Floor(dir, game_dir, "--step-by-step"), {}, {}, {}}};
      Measure(steps, game_dir, &report);

      std::vector<Contender> repeat = RepeatContenders(dir, game_dir, false);
      SettleForRepeats(repeat[0], game_dir, &report);
      Measure(repeat, game_dir, &report);
      warm.push_back(LineOf(size, dirs, "repeat run, UTF-8", repeat[0], repeat[1]));
      warm.push_back(
          LineOf(size, dirs, "repeat run, against the step-by-step floor", repeat[0], steps[0]));
      std::vector<Contender> touched = {TouchedContender(dir, game_dir, false)};
      Measure(touched, game_dir, &report);
      warm.push_back(LineOf(size, dirs, "repeat run, a tenth touched", touched[0], repeat[1]));

      if (options_.cold && cold_skipped.empty()) {
        std::fprintf(stderr, "measuring cold runs (%d rounds, the cache dropped before each)...\n",
                     options_.runs);
        std::vector<Contender> cold = FirstRunContenders(dir, game_dir, true);
        Measure(cold, game_dir, &report, true);
        std::vector<Contender> cold_repeat = RepeatContenders(dir, game_dir, true);
        SettleForRepeats(cold_repeat[0], game_dir, &report);
        Measure(cold_repeat, game_dir, &report, true);
        std::vector<Contender> cold_touched = {TouchedContender(dir, game_dir, true)};
        Measure(cold_touched, game_dir, &report, true);
        cold_lines.push_back(LineOf(size, dirs, "first run from all shown", cold[0], cold[1]));
        cold_lines.push_back(
            LineOf(size, dirs, "first run, against the parallel floor", cold[0], cold[2]));
        cold_lines.push_back(LineOf(size, dirs, "repeat run", cold_repeat[0], cold[1]));
        cold_lines.push_back(
            LineOf(size, dirs, "repeat run, a tenth touched", cold_touched[0], cold[1]));
        // How far Lumwick's runs lay apart: the slowest over the fastest.
        double fastest = 1e300, slowest = 0;
        for (const Sample& sample : cold[0].samples) {
          fastest = std::min(fastest, sample.wall_ms);
          slowest = std::max(slowest, sample.wall_ms);
        }
        std::fprintf(stderr, "cold first runs at %d charts lay %.2f apart (slowest / fastest)\n",
                     size, slowest / fastest);
      }
      fs::remove_all(dir);
    }

    std::printf(
        "Warm cache. The floor reads every chart and renames only the charts whose state "
        "changes; each line's floor was measured in turn with it, on the same tree:\n\n");
    PrintLines(warm);
    if (options_.cold && cold_skipped.empty()) {
      std::printf(
          "Cold cache (page cache, dentries and inodes dropped before every run; UTF-8), median "
          "of %d runs each:\n\n",
          options_.runs);
      PrintLines(cold_lines);
    } else if (options_.cold) {
      std::printf("Cold cache: not measured (cannot drop the page cache: %s)\n\n",
                  cold_skipped.c_str());
    }
    auto goal = [](const Line& l, double most) {
      std::printf("%s at %d charts: %.3f of the floor (goal <= %.2f: %s)\n", l.run.c_str(),
                  l.charts, l.Ratio(), most, l.Ratio() <= most ? "met" : "missed");
    };
    for (const Line& l : warm) {
      if (l.charts != 100000) continue;
      if (l.run.rfind("first run", 0) == 0) goal(l, 1.1);
      if (l.run == "repeat run, UTF-8") goal(l, 0.5);
    }
    for (const Line& l : cold_lines) {
      if (l.charts != 100000) continue;
      if (l.run == "first run from all shown") goal(l, 0.5);
      if (l.run == "repeat run") goal(l, 0.15);
    }
    for (const Scale& s : scales) {
      std::printf("cp932 / UTF-8 at %d charts: %.3f (goal <= 1.1: %s)\n", s.charts,
                  s.cp932 / s.utf8, s.cp932 / s.utf8 <= 1.1 ? "met" : "missed");
    }
    for (const Line& l : warm) {
      if (l.charts == 100000 && l.run.rfind("first run from all shown", 0) == 0) {
        std::printf("Lumwick peak RSS at 100000 charts, %s: %.1f MiB (goal <= 16: %s)\n",
                    l.run.c_str(), l.rss / 1024.0, l.rss <= 16 * 1024 ? "met" : "missed");
      }
    }
    const Scale* small = nullptr;
    const Scale* big = nullptr;
    for (const Scale& s : scales) {
      if (s.charts == 10000) small = &s;
      if (s.charts == 100000) big = &s;
    }
    if (small != nullptr && big != nullptr) {
      double utf8 = big->utf8 / small->utf8;
      double cp932 = big->cp932 / small->cp932;
      std::printf(
          "100000 / 10000 charts, time: UTF-8 %.2f, cp932 %.2f, floor %.2f (goal <= 10.5: %s)\n",
          utf8, cp932, big->floor / small->floor, std::max(utf8, cp932) <= 10.5 ? "met" : "missed");
    }
  }

  // One chart of the given size without a level line, and then a clear.dat of a million
  // lines: how long each takes, and that memory stays bounded.
  void RunHuge() {
    std::string dir = options_.work + "/huge";
    std::string game_dir = dir + "/game";
    fs::create_directories(game_dir);
    WriteFile(game_dir + "/clear.dat", "");
    {
      std::string block;
      while (block.size() < (1 << 20)) block += "#00111:0101010101010101010101010101\r\n";
      block.resize(1 << 20);
      std::ofstream chart(game_dir + "/huge.bms", std::ios::binary);
      for (int i = 0; i < options_.huge_chart_mib; ++i) chart.write(block.data(), block.size());
      if (!chart) throw std::runtime_error("cannot write the huge chart");
    }
    WriteFile(dir + "/floor.lst", "");
    std::vector<std::string> cli = {options_.lumwick, game_dir};
    std::vector<Contender> contenders = {
        {"Lumwick", cli, {{"LC_ALL", "en_US.UTF-8"}}, {}, {}},
        {"Lumwick, code page 932", cli, {{"LC_ALL", "ja_JP.UTF-8"}}, {}, {}},
        {"floor", {options_.floor, game_dir, dir + "/floor.lst", "0", "17"}, {}, {}, {}},
    };
    std::string report;
    Measure(contenders, game_dir, &report);
    if (CountedCharts(report) != 0) {
      throw std::runtime_error("the chart without a level line was counted:\n" + report);
    }
    for (const Contender& c : contenders) {
      std::printf("%d MiB chart without a level line, %s: %.0f ms, peak RSS %.1f MiB\n",
                  options_.huge_chart_mib, c.label.c_str(), c.MedianWall(), c.PeakRss() / 1024.0);
    }
    fs::remove(game_dir + "/huge.bms");

    // A million clear.dat lines, one of which names the one chart there.
    fs::create_directories(game_dir + "/Songs");
    WriteFile(game_dir + "/Songs/Tune.bms", "#PLAYLEVEL 5\r\n");
    const std::string record = dir + "/million.dat";
    {
      std::ofstream out(record, std::ios::binary);
      for (int i = 0; i < 1000000; ++i) {
        out << "Pack " << i % 1000 << "\\Song_" << i << ".bms\r\n";
        if (i == 777777) out << "SONGS\\TUNE.BMS\r\n";
      }
      if (!out) throw std::runtime_error("cannot write " + record);
    }
    std::vector<Contender> million = {
        {"Lumwick",
         {options_.lumwick, "--easy", "5", game_dir},
         {{"LC_ALL", "en_US.UTF-8"}},
         record,
         {}},
        {"Lumwick, code page 932",
         {options_.lumwick, "--easy", "5", game_dir},
         {{"LC_ALL", "ja_JP.UTF-8"}},
         record,
         {}},
    };
    report.clear();
    Measure(million, game_dir, &report);
    if (report.find("5\t1\t1\t1\r\n") == std::string::npos) {
      throw std::runtime_error("the cleared chart was not found:\n" + report);
    }
    for (const Contender& c : million) {
      std::printf("clear.dat of 1000001 lines (%.1f MiB), %s: %.0f ms, peak RSS %.1f MiB\n",
                  fs::file_size(record) / 1048576.0, c.label.c_str(), c.MedianWall(),
                  c.PeakRss() / 1024.0);
    }
    fs::remove_all(dir);
  }

  struct TreeFacts {
    int charts = 0, directories = 0, clear_lines = 0;
  };

  TreeFacts Generate(const std::string& dir, int charts) {
    std::string generator = Beside("lumwick-bench-gen");
    std::string out = options_.work + "/stdout", err = options_.work + "/stderr";
    int status = 0;
    Spawn({generator, dir, std::to_string(charts), std::to_string(options_.dirs),
           std::to_string(options_.seed)},
          {}, out, err, &status);
    TreeFacts facts;
    std::istringstream(ReadFile(out)) >> facts.charts >> facts.directories >> facts.clear_lines;
    if (status != 0 || facts.charts != charts) {
      throw std::runtime_error("lumwick-bench-gen failed: " + ReadFile(err));
    }
    return facts;
  }

 private:
  const Options& options_;
};

void PrintMachine(const std::string& work) {
  std::string model = "unknown CPU";
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  struct utsname uts;
  uname(&uts);
  struct statfs fs_info;
  std::string fs_type = "?";
  if (statfs(work.c_str(), &fs_info) == 0) {
    switch (fs_info.f_type) {
      case 0xEF53:
        fs_type = "ext4";
        break;
      case 0x01021994:
        fs_type = "tmpfs";
        break;
      case 0x9123683E:
        fs_type = "btrfs";
        break;
      case 0x58465342:
        fs_type = "xfs";
        break;
      case 0x794C7630:
        fs_type = "overlayfs";
        break;
      default:
        fs_type = "0x" + [&] {
          char b[32];
          std::snprintf(b, sizeof b, "%lx", static_cast<unsigned long>(fs_info.f_type));
          return std::string(b);
        }();
    }
  }
  long memory_kib = 0;
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  meminfo >> key >> memory_kib;
  std::printf("Machine: %s, %ld cores, %.0f GiB memory, Linux %s, trees on %s\n", model.c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), memory_kib / 1048576.0, uts.release, fs_type.c_str());
}

int Main(int argc, char** argv) {
  Options o;
  auto usage = [] {
    std::fprintf(stderr,
                 "usage: lumwick-bench --lumwick PATH --floor PATH --work DIR [--runs K] "
                 "[--sizes N,...] [--dirs M] [--seed S] [--easy E] [--hard H] "
                 "[--cold] [--huge-chart-mib MIB]\n");
    return 64;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--cold") {
      o.cold = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (arg == "--lumwick") {
      o.lumwick = value;
    } else if (arg == "--floor") {
      o.floor = value;
    } else if (arg == "--work") {
      o.work = value;
    } else if (arg == "--runs") {
      o.runs = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--dirs") {
      o.dirs = std::atoi(value.c_str());
    } else if (arg == "--seed") {
      o.seed = std::strtoull(value.c_str(), nullptr, 10);
    } else if (arg == "--easy") {
      o.easy = value;
    } else if (arg == "--hard") {
      o.hard = value;
    } else if (arg == "--huge-chart-mib") {
      o.huge_chart_mib = std::atoi(value.c_str());
    } else if (arg == "--sizes") {
      o.sizes.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) o.sizes.push_back(std::stoi(item));
    } else {
      return usage();
    }
  }
  if (o.lumwick.empty() || o.floor.empty() || o.work.empty()) return usage();
  if (!fs::create_directory(o.work)) {
    std::fprintf(stderr, "lumwick-bench: %s exists already\n", o.work.c_str());
    return 2;
  }
  int result = 0;
  try {
    PrintMachine(o.work);
    Bench bench(o);
    if (o.huge_chart_mib > 0) {
      bench.RunHuge();
    } else {
      std::printf(
          "Median of %d runs each after one warm-up run, warm cache; --easy %s --hard %s\n\n",
          o.runs, o.easy.c_str(), o.hard.c_str());
      bench.RunSizes();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumwick-bench: %s\n", e.what());
    result = 1;
  }
  fs::remove_all(o.work);
  return result;
}

}  // namespace
}  // namespace lumwick::bench

int main(int argc, char** argv) { return lumwick::bench::Main(argc, argv); }
