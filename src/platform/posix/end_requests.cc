#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <system_error>
#include <thread>

#include "platform/system.h"

namespace lumwick {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the signal pipe; only write() is safe in a signal handler.
volatile sig_atomic_t g_signal_fd = -1;

void OnSignal(int signal_number) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(signal_number);
  if (g_signal_fd >= 0) {
    ssize_t ignored = write(g_signal_fd, &byte, 1);
    (void)ignored;  // a full pipe already holds a request
  }
  errno = saved;
}

}  // namespace

// A signal writes a byte into `signals`; the watcher thread turns each byte into a call.
// `stop` wakes the watcher when the object goes.
struct EndRequests::State {
  int signals[2] = {-1, -1};
  int stop[2] = {-1, -1};
  struct sigaction previous[std::size(kSignals)] = {};
  std::thread watcher;
};

namespace {

void ClosePipe(int (&ends)[2]) {
  for (int& fd : ends) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace

// Whatever cannot be set up leaves nothing behind: no descriptor and no handler of ours, so
// that the program is ended by the system as if there were no watch at all.
EndRequests::EndRequests(std::function<void()> on_request) : state_(std::make_unique<State>()) {
  State& state = *state_;
  if (pipe2(state.signals, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(state.stop, O_CLOEXEC) != 0) {
    std::perror("lumwick: pipe2");
    ClosePipe(state.signals);
    ClosePipe(state.stop);
    return;
  }
  g_signal_fd = state.signals[1];
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &state.previous[i]);
  }
  try {
    state.watcher = std::thread([&state, on_request = std::move(on_request)] {
      for (;;) {
        pollfd fds[2] = {{state.signals[0], POLLIN, 0}, {state.stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
          if (errno == EINTR) continue;
          return;
        }
        if (fds[1].revents != 0) return;
        unsigned char bytes[16];
        ssize_t n = read(state.signals[0], bytes, sizeof bytes);
        for (ssize_t i = 0; i < n; ++i) on_request();
      }
    });
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "lumwick: cannot watch for requests to end: %s\n", error.what());
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], &state.previous[i], nullptr);
    }
    g_signal_fd = -1;
    ClosePipe(state.signals);
    ClosePipe(state.stop);
  }
}

EndRequests::~EndRequests() {
  State& state = *state_;
  if (state.stop[1] < 0) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &state.previous[i], nullptr);
  }
  g_signal_fd = -1;
  char byte = 0;
  while (write(state.stop[1], &byte, 1) < 0 && errno == EINTR) {
  }
  state.watcher.join();
  for (int fd : {state.signals[0], state.signals[1], state.stop[0], state.stop[1]}) close(fd);
}

}  // namespace lumwick
