#include "cli/progress.h"

#include <cstdio>
#include <string>
#include <utility>

namespace lumwick {

namespace {

constexpr std::chrono::milliseconds kInterval(100);

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, Clock now)
    : out_(out), now_(std::move(now)), start_(now_()) {}

void ProgressLine::ChartSeen() {
  ++charts_;
  Update();
}

void ProgressLine::FolderSeen() {
  ++folders_;
  Update();
}

void ProgressLine::Update() {
  auto now = now_();
  // The first count shows the line at once; after that the screen changes ten times a second
  // at most, however fast the charts come.
  if (ever_drawn_ && now - drawn_at_ < kInterval) return;
  double seconds = std::chrono::duration<double>(now - start_).count();
  char text[96];
  std::snprintf(text, sizeof text, "%ld charts, %ld folders, %.1f s", charts_, folders_, seconds);
  std::string line = text;
  if (line.size() < width_) line.append(width_ - line.size(), ' ');  // cover the last one
  out_ << '\r' << line << std::flush;
  width_ = line.size();
  shown_ = true;
  ever_drawn_ = true;
  drawn_at_ = now;
}

void ProgressLine::Erase() {
  if (!shown_) return;
  out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  shown_ = false;
  width_ = 0;
}

}  // namespace lumwick
