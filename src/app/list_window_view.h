#pragma once

// What the list windows' behaviour asks of a window toolkit: to make a listing job on a
// thread of its own behind a progress window, to open a list window, to ask a question, to
// choose a file to write and to show an error. Texts cross this interface in UTF-8.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumwick {

class ListingJob;
class ListWindow;

// A window that listing jobs are made over.
class ListHostView {
 public:
  virtual ~ListHostView() = default;
  // Makes the job on a thread of its own while a progress window over this window says
  // `label`, counts the charts seen and offers Cancel; `done` is called on the window's
  // thread once the job has ended, with the progress window gone.
  virtual void StartJob(std::unique_ptr<ListingJob> job, const std::string& label,
                        std::function<void(ListingJob&)> done) = 0;
};

// The main window, as the list windows' commands see it.
class ListCommandsView : public ListHostView {
 public:
  // Opens a list window that `list` drives.
  virtual void OpenList(std::unique_ptr<ListWindow> list) = 0;
  // A question with "OK" and "Cancel" (Cancel the default), captioned `title`; true for OK.
  virtual bool Confirm(const std::string& title, const std::string& text) = 0;
};

// One list window.
class ListWindowView : public ListHostView {
 public:
  // The window's caption, the rows, the level table, the row count, the notice and the run
  // button, drawn afresh: the window shows another listing.
  virtual void ShowListing() = 0;
  // A file to write, with the kind of list chosen in the chooser (an index of
  // kExportTypes): its path as the command line takes one, or nullopt when the user
  // cancelled. A chooser that can may put each file the user picks to `refusal` before it
  // asks anything else of it (whether to replace it), and keep the file from being chosen
  // where the answer is not empty, showing it in an error box.
  struct SaveChoice {
    std::string path;
    int type = 0;
  };
  using SaveCheck = std::function<std::string(const std::string& path)>;
  virtual std::optional<SaveChoice> ChooseSaveFile(const std::string& prompt,
                                                   const SaveCheck& refusal) = 0;
  // The error box (the stop icon, one "OK" button), captioned `title`.
  virtual void ShowError(const std::string& title, const std::string& text) = 0;
};

}  // namespace lumwick
