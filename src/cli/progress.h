#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>

namespace lumwick {

// A one-line progress indicator on a terminal: charts and folders seen and the time since
// the start, redrawn in place at most ten times a second, and erased at the end.
class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  ProgressLine(std::ostream& out, Clock now);
  void ChartSeen();
  void FolderSeen();
  // Takes the line away (before other output, and at the end); the next count draws it again.
  void Erase();

 private:
  void Update();

  std::ostream& out_;
  Clock now_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_at_;
  bool shown_ = false;
  bool ever_drawn_ = false;
  std::size_t width_ = 0;  // of the line on screen
  long charts_ = 0;
  long folders_ = 0;
};

}  // namespace lumwick
