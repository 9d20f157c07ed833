#pragma once

// One listing job at a time on a thread of its own, for the windows of every toolkit: the
// job, the thread, and what is to be done once it has ended; a toolkit's runner adds its
// progress window and brings the end back to the window's thread.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/run_listing.h"

namespace lumwick {

class JobThread {
 public:
  JobThread() = default;
  // Stops a job under way.
  ~JobThread() { Stop(); }
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  bool busy() const { return job_ != nullptr; }
  // Takes the job, which is under way from now on (its count shows 0 until it runs), and
  // what is to be done once it has ended; nothing, and false, when a job is under way
  // already.
  bool Take(std::unique_ptr<ListingJob> job, std::function<void(ListingJob&)> done);
  // Runs the job taken on a thread of its own; `ended` is called on that thread once it has
  // ended, to have the window's thread call Finish.
  void Run(std::function<void()> ended);
  // Stops the job at its next chart or directory; nothing when none is under way.
  void Cancel();
  // Cancels a job under way and waits for its thread, without calling back.
  void Stop();
  // On the window's thread, once the job has ended: waits for its thread, calls
  // `before_done` (the progress window goes), then the job's `done`.
  void Finish(const std::function<void()>& before_done);

  // The progress window's count of the charts seen so far (UTF-8).
  std::string CountText() const;

 private:
  std::unique_ptr<ListingJob> job_;
  std::thread thread_;
  std::function<void(ListingJob&)> done_;
};

}  // namespace lumwick
