#pragma once

// The main window's context menu, without any toolkit: the preview, the last run's list and
// the restore of every chart (its count, the question, the run), each shown in a list
// window; and the listing jobs behind them and behind a preview's run button.

#include <functional>
#include <memory>

#include "app/list_window.h"
#include "app/list_window_view.h"
#include "app/run_listing.h"
#include "run/disable_run.h"

namespace lumwick {

class MainWindow;
class Platform;

class ListCommands {
 public:
  // Runs' failed checks and errors show as `main_window` shows its own.
  ListCommands(Platform& platform, MainWindow& main_window, ListCommandsView& view);

  // Told of the run button's runs: the last run is the last of either kind.
  RunObserver& last_run() { return last_run_; }
  // Whether there is a last run to show.
  bool HasLastRun() const { return last_run_.last() != nullptr; }

  // The menu's items.
  void Preview();
  void ShowLastRun();
  void RestoreEverything();

 private:
  using Done = std::function<void(std::shared_ptr<const RunListing>)>;
  void StartJob(ListHostView& host, RunRequest request, bool dry_run, Done done);
  void OpenList(std::shared_ptr<const RunListing> listing, ListKind kind,
                const RunRequest& request);

  Platform& platform_;
  MainWindow& main_window_;
  ListCommandsView& view_;
  LastRunKeeper last_run_;
};

}  // namespace lumwick
