#pragma once

#include <QObject>

class QSocketNotifier;

namespace lumwick {

// Turns SIGTERM, SIGHUP and SIGINT into the Qt signal `requested`, delivered by the event loop
// of the thread that made the object, so that the program can shut down as if its window had
// been closed. One object at a time; the signals' earlier handlers come back when it goes.
class TerminationRequests : public QObject {
  Q_OBJECT

 public:
  explicit TerminationRequests(QObject* parent = nullptr);
  ~TerminationRequests() override;

 signals:
  void requested(int signal_number);

 private:
  void ReadPipe();

  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace lumwick
