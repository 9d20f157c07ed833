/*
 * Carries a signal from its handler to the event loop through a pipe. The handler writes the
 * signal's number as one byte; a notifier on the read end wakes the loop, and ReadPipe emits each
 * byte as `requested`. Handler and object share the write end through g_write_fd.
 */
#include "gui/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>

namespace lumwick {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe; only write() is safe in a signal handler.
volatile sig_atomic_t g_write_fd = -1;
struct sigaction g_previous[std::size(kSignals)];

void OnSignal(int signal_number) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(signal_number);
  if (g_write_fd >= 0) {
    ssize_t ignored = write(g_write_fd, &byte, 1);
    (void)ignored;  // a full pipe already holds a request
  }
  errno = saved;
}

}  // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("lumwick: pipe2");
    return;
  }
  // Set before the handlers are installed, so that the first signal already finds the pipe.
  g_write_fd = pipe_[1];
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationRequests::ReadPipe);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &g_previous[i]);
  }
}

TerminationRequests::~TerminationRequests() {
  // Still -1 when pipe2 failed, and then no handler was installed either.
  if (pipe_[0] < 0) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  // The earlier handlers are back by now, so closing the pipe takes nothing from OnSignal.
  g_write_fd = -1;
  delete notifier_;
  close(pipe_[0]);
  close(pipe_[1]);
}

void TerminationRequests::ReadPipe() {
  unsigned char bytes[16];
  // Reads until the non-blocking pipe is empty.
  for (;;) {
    ssize_t n = read(pipe_[0], bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) emit requested(bytes[i]);
  }
}

}  // namespace lumwick
