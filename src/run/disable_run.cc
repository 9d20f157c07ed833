#include "run/disable_run.h"

#include "platform/platform.h"
#include "run/errors.h"
#include "run/int_from_text.h"
#include "run/level_report.h"
#include "run/messages.h"
#include "run/run_record.h"

namespace lumwick {

namespace {

// Keeps both buttons disabled for as long as it lives, whichever way the walk ends.
class DisabledButtons {
 public:
  explicit DisabledButtons(RunFrontEnd& front_end) : front_end_(front_end) {
    front_end_.RunStarted();
  }
  ~DisabledButtons() { front_end_.RunFinished(); }
  DisabledButtons(const DisabledButtons&) = delete;
  DisabledButtons& operator=(const DisabledButtons&) = delete;

 private:
  RunFrontEnd& front_end_;
};

}  // namespace

void PerformDisableRun(Platform& platform, RunFrontEnd& front_end) {
  const std::string game_dir = front_end.GameDirectory();
  if (!platform.DirectoryExists(game_dir)) {
    front_end.ShowNotice(platform.FromUtf8(messages::kNoDirectory));
    return;
  }
  const std::string clear_record = game_dir + '\\' + messages::kClearRecordName;
  if (!platform.FileTest(clear_record)) {
    front_end.ShowNotice(clear_record + platform.FromUtf8(messages::kClearRecordMissing));
    return;
  }
  RunRecord tally;
  {
    FileBytes record = platform.ReadWholeFile(clear_record);
    if (record.error != 0) throw OpenError(platform, clear_record);
    tally.clear_list = SortedClearList(platform, record.bytes, game_dir);
  }
  tally.easy_level = ParseInt32Or(front_end.EasyText(), 16);
  tally.hard_level = ParseInt32Or(front_end.HardText(), 1);
  {
    DisabledButtons busy(front_end);
    WalkGameTree(platform, game_dir, tally, &front_end);
  }
  if (front_end.ReportWanted()) front_end.PlaceReport(FormatLevelReport(tally));
}

}  // namespace lumwick
