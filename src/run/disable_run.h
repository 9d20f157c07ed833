#pragma once

#include <string>

#include "run/walk.h"

namespace lumwick {

class Platform;

// What a front end gives a disable run and does for it. Texts are code page bytes.
class RunFrontEnd : public RenameListener {
 public:
  virtual std::string GameDirectory() = 0;
  virtual std::string EasyText() = 0;
  virtual std::string HardText() = 0;
  virtual bool ReportWanted() = 0;
  virtual void RunStarted() = 0;
  virtual void RunFinished() = 0;
  // A failed check: the run ends quietly after it.
  virtual void ShowNotice(const std::string& text) = 0;
  // Raises RunError when the report cannot be placed.
  virtual void PlaceReport(const std::string& report) = 0;
  void RenameRefused(const std::string&, const std::string&, const std::string&) override {}
};

// One disable run from its checks to its report. Errors that end it (RunError and its
// kinds) pass out of it once the buttons are enabled again.
void PerformDisableRun(Platform& platform, RunFrontEnd& front_end);

}  // namespace lumwick
