#pragma once

#include <string>
#include <vector>

#include "run/disable_run.h"

namespace lumwick::testing {

// A front end that takes its texts from fields and writes down, in order, what the run
// asked of it.
class RecordingFrontEnd : public RunFrontEnd {
 public:
  std::string game_dir;
  std::string easy = "0";
  std::string hard = "17";
  bool report_wanted = true;

  std::vector<std::string> events;    // "disable", "enable", "report", "refused"
  std::vector<std::string> refusals;  // "from -> to"
  std::string report;
  bool buttons_enabled = true;

  std::string GameDirectory() override { return game_dir; }
  std::string EasyText() override { return easy; }
  std::string HardText() override { return hard; }
  bool ReportWanted() override { return report_wanted; }
  void RunStarted() override {
    events.push_back("disable");
    buttons_enabled = false;
  }
  void RunFinished() override {
    events.push_back("enable");
    buttons_enabled = true;
  }
  void PlaceReport(const std::string& text) override {
    events.push_back("report");
    report = text;
  }
  void ChartHandled(const ChartEvent& event) override {
    if (!event.refused) return;
    events.push_back("refused");
    refusals.push_back(event.refused->from + " -> " + event.refused->to);
  }
};

}  // namespace lumwick::testing
