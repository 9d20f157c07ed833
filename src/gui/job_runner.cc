/*
 * Runs a listing job behind a progress window. Start gives the job to thread_, builds the window
 * and only then sets the work going. A timer refreshes the count every 100 ms, and the end of the
 * run is posted back as Finish, which takes the window away, so both need a running event loop.
 */
#include "gui/job_runner.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/listing_texts.h"

namespace lumwick {

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// The progress window keeps to itself: closing it by its frame or Escape cancels, as its
// button does.
class ProgressDialog : public QDialog {
 public:
  ProgressDialog(QWidget* owner, std::function<void()> cancel)
      : QDialog(owner), cancel_(std::move(cancel)) {}
  // QDialog::reject() is not called, so the window stays up until Finish deletes it.
  void reject() override { cancel_(); }

 private:
  std::function<void()> cancel_;
};

}  // namespace

JobRunner::JobRunner() = default;

JobRunner::~JobRunner() {
  if (!thread_.busy()) return;
  thread_.Stop();
  // The pointer is null, and the delete does nothing, when the owner has already taken the window
  // with it.
  delete dialog_.data();
}

void JobRunner::Start(QWidget* owner, std::unique_ptr<ListingJob> job, const QString& label,
                      std::function<void(ListingJob&)> done) {
  if (!thread_.Take(std::move(job), std::move(done))) return;

  auto* dialog = new ProgressDialog(owner, [this] { thread_.Cancel(); });
  dialog_ = dialog;
  dialog->setObjectName(QStringLiteral("ProgressDialog"));
  dialog->setWindowTitle(QStringLiteral("Lumwick"));
  // The run must not meet another one, from either window, until it ends.
  dialog->setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel(label, dialog));
  auto* bar = new QProgressBar(dialog);
  bar->setRange(0, 0);  // the number of charts is not known before the walk
  bar->setMinimumWidth(320);
  layout->addWidget(bar);
  count_ = new QLabel(dialog);
  layout->addWidget(count_);
  auto* cancel = new QPushButton(Text(listing_texts::kCancelButton), dialog);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  layout->addWidget(cancel, 0, Qt::AlignRight);
  connect(cancel, &QPushButton::clicked, this, [this] { thread_.Cancel(); });
  ShowCount();
  timer_ = new QTimer(dialog);
  connect(timer_, &QTimer::timeout, this, [this] { ShowCount(); });
  timer_->start(100);
  dialog->show();

  // The call is queued, so Finish runs from the event loop of this object's thread, whichever
  // thread calls back.
  thread_.Run([this] {
    QMetaObject::invokeMethod(
        this, [this] { Finish(); }, Qt::QueuedConnection);
  });
}

void JobRunner::ShowCount() {
  if (!thread_.busy() || !dialog_ || !count_) return;
  count_->setText(QString::fromStdString(thread_.CountText()));
}

void JobRunner::Finish() {
  // The label and the timer are the window's children and die with it, so their plain pointers are
  // cleared too.
  thread_.Finish([this] {
    delete dialog_.data();
    dialog_ = nullptr;
    count_ = nullptr;
    timer_ = nullptr;
  });
}

}  // namespace lumwick
