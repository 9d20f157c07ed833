#include "app/list_commands.h"

#include <string>
#include <utility>

#include "app/listing_texts.h"
#include "app/main_window.h"

namespace lumwick {

ListCommands::ListCommands(Platform& platform, MainWindow& main_window, ListCommandsView& view)
    : platform_(platform), main_window_(main_window), view_(view), last_run_(platform) {}

void ListCommands::StartJob(ListHostView& host, RunRequest request, bool dry_run, Done done) {
  auto job = std::make_unique<ListingJob>(platform_, std::move(request), dry_run);
  const char* label = dry_run ? listing_texts::kWorkingPreview : listing_texts::kWorkingRun;
  host.StartJob(std::move(job), label, [this, done = std::move(done)](ListingJob& finished) {
    // A failed check or an error shows as the run button shows it, the error with the file
    // it is about; a cancel says nothing.
    main_window_.ShowListRunOutcome(finished.result());
    std::shared_ptr<const RunListing> listing = finished.listing();
    if (listing && !finished.dry_run()) last_run_.Keep(listing);
    done(std::move(listing));
  });
}

void ListCommands::OpenList(std::shared_ptr<const RunListing> listing, ListKind kind,
                            const RunRequest& request) {
  ListWindow::RunFn run;
  if (kind == ListKind::kPreview) {
    // The run the preview foresaw: the same directory and levels, decided afresh.
    run = [this, request](ListHostView& host, ListWindow::Shown shown) {
      StartJob(host, request, false, std::move(shown));
    };
  }
  view_.OpenList(std::make_unique<ListWindow>(main_window_.application_title(), std::move(listing),
                                              kind, std::move(run)));
}

void ListCommands::Preview() {
  const RunRequest request = main_window_.Request();
  StartJob(view_, request, true, [this, request](std::shared_ptr<const RunListing> listing) {
    if (listing) OpenList(std::move(listing), ListKind::kPreview, request);
  });
}

void ListCommands::ShowLastRun() {
  std::shared_ptr<const RunListing> last = last_run_.last();
  if (last) OpenList(std::move(last), ListKind::kRun, {});
}

void ListCommands::RestoreEverything() {
  const RunRequest request = RunRequest::RestoreEverything(main_window_.Request().game_dir);
  // The count first, from a walk that renames nothing; then the question; then the run.
  StartJob(view_, request, true, [this, request](std::shared_ptr<const RunListing> count) {
    if (!count) return;
    const std::string text = listing_texts::kRestoreConfirmBefore +
                             std::to_string(count->disabled_before()) +
                             listing_texts::kRestoreConfirmAfter;
    if (!view_.Confirm(main_window_.application_title(), text)) return;
    StartJob(view_, request, false, [this, request](std::shared_ptr<const RunListing> listing) {
      if (listing) OpenList(std::move(listing), ListKind::kRestore, request);
    });
  });
}

}  // namespace lumwick
