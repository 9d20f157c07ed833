#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/disable_run.h"

namespace lumwick::testing {

// A front end that takes its texts from fields and writes down, in order, what the run told
// it and what came back.
class RecordingFrontEnd : public RunListener {
 public:
  std::string game_dir;
  std::string easy = "0";
  std::string hard = "17";
  bool report_wanted = true;

  std::vector<std::string> events;    // "disable", "enable", "report", "refused"
  std::vector<std::string> refusals;  // "from -> to"
  std::string report;
  bool buttons_enabled = true;

  RunRequest Request() const { return {game_dir, easy, hard, report_wanted}; }

  void WalkStarting() override {
    events.push_back("disable");
    buttons_enabled = false;
  }
  void WalkEnded() override {
    events.push_back("enable");
    buttons_enabled = true;
  }
  void ChartHandled(const ChartEvent& event) override {
    if (!event.refused) return;
    events.push_back("refused");
    refusals.push_back(event.refused->from + " -> " + event.refused->to);
  }
};

// The run of the front end's request; the report it brings back is written down.
inline RunResult PerformDisableRun(Platform& platform, RecordingFrontEnd& front_end,
                                   const RunOptions& options = {}) {
  RunResult result = lumwick::PerformDisableRun(platform, front_end.Request(), front_end, options);
  if (front_end.report_wanted && result.kind == RunResult::Kind::kDone) {
    front_end.events.push_back("report");
    front_end.report = result.report;
  }
  return result;
}

}  // namespace lumwick::testing
