/*
 * Carries one listing job from Take through Run, on its own thread, to Finish, which joins that
 * thread before handing the job to its callback. A non-null job_ marks the object busy all the
 * while, so Take refuses a second job until Finish or Stop empties it.
 */
#include "app/job_thread.h"

#include <utility>

#include "app/listing_texts.h"

namespace lumwick {

bool JobThread::Take(std::unique_ptr<ListingJob> job, std::function<void(ListingJob&)> done) {
  if (job_) return false;
  job_ = std::move(job);
  done_ = std::move(done);
  return true;
}

void JobThread::Run(std::function<void()> ended) {
  if (!job_ || thread_.joinable()) return;
  ListingJob* running = job_.get();
  thread_ = std::thread([running, ended = std::move(ended)] {
    running->Perform();
    ended();
  });
}

void JobThread::Cancel() {
  if (job_) job_->Cancel();
}

void JobThread::Stop() {
  if (!job_) return;
  job_->Cancel();
  if (thread_.joinable()) thread_.join();
  job_.reset();
  done_ = nullptr;
}

void JobThread::Finish(const std::function<void()>& before_done) {
  if (thread_.joinable()) thread_.join();
  before_done();
  // Both members are emptied before the call, so done can start the next job.
  std::unique_ptr<ListingJob> job = std::move(job_);
  std::function<void(ListingJob&)> done = std::move(done_);
  if (job && done) done(*job);
}

std::string JobThread::CountText() const {
  if (!job_) return {};
  return listing_texts::kChartsSeenBefore + std::to_string(job_->charts_seen()) +
         listing_texts::kChartsSeenAfter;
}

}  // namespace lumwick
