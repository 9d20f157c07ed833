#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "app/job_thread.h"
#include "app/run_listing.h"

class QLabel;
class QTimer;
class QWidget;

namespace lumwick {

// Makes one listing job at a time on a thread of its own, while a progress window (which
// keeps every other window of the program from input) shows the charts seen so far and
// offers Cancel. Going, it cancels the job under way and waits for it.
class JobRunner : public QObject {
  Q_OBJECT

 public:
  JobRunner();
  ~JobRunner() override;

  bool busy() const { return thread_.busy(); }
  // Starts the job; `done` is called on this thread once it has ended, with the progress
  // window gone. Nothing when a job is under way already.
  void Start(QWidget* owner, std::unique_ptr<ListingJob> job, const QString& label,
             std::function<void(ListingJob&)> done);
  // The progress window while a job is under way (for tests to look at), else null.
  QDialog* progress() const { return dialog_; }

 private:
  void ShowCount();
  void Finish();

  JobThread thread_;
  // Gone with its owner, should the owner go first.
  QPointer<QDialog> dialog_;
  QLabel* count_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace lumwick
