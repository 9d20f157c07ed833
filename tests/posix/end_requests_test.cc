#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "gtest/gtest.h"
#include "platform/system.h"

namespace lumwick {
namespace {

// Each termination signal becomes one call, and the handlers that were there before come
// back when the watch ends.
TEST(EndRequestsTest, SignalsBecomeCallsAndHandlersComeBack) {
  const int handled[] = {SIGTERM, SIGHUP, SIGINT};
  struct sigaction before[3];
  for (int i = 0; i < 3; ++i) sigaction(handled[i], nullptr, &before[i]);
  std::mutex mutex;
  std::condition_variable arrived;
  int calls = 0;
  {
    EndRequests requests([&] {
      std::lock_guard lock(mutex);
      ++calls;
      arrived.notify_all();
    });
    for (int n = 0; n < 3; ++n) {
      raise(handled[n]);
      std::unique_lock lock(mutex);
      ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return calls == n + 1; }))
          << handled[n];
    }
  }
  for (int i = 0; i < 3; ++i) {
    struct sigaction after;
    sigaction(handled[i], nullptr, &after);
    EXPECT_EQ(after.sa_handler, before[i].sa_handler) << handled[i];
  }
}

// An interrupt held back by the latch is noted, and the program then ends killed by that very
// signal, as a shell expects of a program stopped with Ctrl-C.
TEST(InterruptLatchTest, NotesAnInterruptAndEndsAsItAsks) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InterruptLatch latch;
      if (InterruptLatch::Interrupted()) _exit(3);
      raise(signal_number);  // held back: the process goes on
      if (!InterruptLatch::Interrupted()) _exit(4);
      InterruptLatch::EndAsInterrupted();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
  }
}

}  // namespace
}  // namespace lumwick
