/*
 * Catches SIGINT, SIGTERM and SIGHUP from an InterruptLatch's construction to its destruction. The
 * handler only records the first signal; callers poll Interrupted and can finish with
 * EndAsInterrupted. One latch at a time: a second would overwrite g_previous with the latch's own
 * handler, and the original actions would be lost.
 */
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>

#include "platform/system.h"

namespace lumwick {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_interrupt = 0;  // the signal that came, or 0
struct sigaction g_previous[std::size(kSignals)];

void OnInterrupt(int signal_number) {
  if (g_interrupt == 0) g_interrupt = signal_number;
}

}  // namespace

InterruptLatch::InterruptLatch() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &g_previous[i]);
  }
}

InterruptLatch::~InterruptLatch() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &g_previous[i], nullptr);
  }
}

bool InterruptLatch::Interrupted() { return g_interrupt != 0; }

void InterruptLatch::EndAsInterrupted() {
  const int signal_number = g_interrupt != 0 ? g_interrupt : SIGINT;
  // The signal's own default action, so that a shell sees the program killed by it.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  // While blocked, the raised signal would only stay pending, and control would go on to _exit.
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);  // not reached
}

}  // namespace lumwick
