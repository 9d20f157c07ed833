#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/job_thread.h"
#include "app/run_listing.h"
#include "gui/win32/win32_font.h"

namespace lumwick {

// Makes one listing job at a time on a thread of its own, while a progress window (which
// keeps every other window of the program from input) shows the charts seen so far and
// offers Cancel. Going, it cancels the job under way and waits for it.
class Win32JobRunner {
 public:
  explicit Win32JobRunner(HINSTANCE instance);
  ~Win32JobRunner();

  bool busy() const { return thread_.busy(); }
  // Starts the job; `done` is called on this thread once it has ended, with the progress
  // window gone and the other windows enabled again. Nothing when a job is under way.
  void Start(HWND owner, std::unique_ptr<ListingJob> job, const std::string& label_utf8,
             std::function<void(ListingJob&)> done);

 private:
  static LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT OnProgressMessage(HWND window, UINT message, WPARAM w, LPARAM l);
  void ShowCount();
  void Finish();
  void EnableOthers();

  HINSTANCE instance_;
  OwnedFont font_ = CreateDesignedFont();
  JobThread thread_;
  HWND progress_ = nullptr;
  HWND count_ = nullptr;
  HWND cancel_ = nullptr;
  // The windows the progress window disabled, to be enabled again.
  std::vector<HWND> disabled_;
};

}  // namespace lumwick
