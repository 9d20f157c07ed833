#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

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

// Runs `child` in a process of its own and gives its exit status, or -1 when it did not exit.
template <typename Child>
int ExitOfChild(Child child) {
  pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int OpenDescriptors() {
  rlimit limit = {};
  getrlimit(RLIMIT_NOFILE, &limit);
  int open = 0;
  for (int fd = 0; fd < static_cast<int>(limit.rlim_cur); ++fd) open += fcntl(fd, F_GETFD) != -1;
  return open;
}

bool OurHandlersAreGone(const struct sigaction (&before)[3]) {
  const int handled[] = {SIGTERM, SIGHUP, SIGINT};
  for (int i = 0; i < 3; ++i) {
    struct sigaction now;
    sigaction(handled[i], nullptr, &now);
    if (now.sa_handler != before[i].sa_handler) return false;
  }
  return true;
}

// A watch that cannot be set up leaves no descriptor and no handler behind, at once (not only
// when it goes), whichever step fails: the second pipe for want of descriptors, or the
// watcher thread for want of memory.
TEST(EndRequestsTest, AWatchThatCannotStartLeavesNothingBehind) {
  enum Outcome { kClean, kLimitDidNotBite, kDescriptorsLeft, kHandlersLeft, kThrew };
  struct Case {
    const char* what;
    bool (*starve)();  // makes the next setup step fail; false if it could not
  };
  const Case cases[] = {
      {"room for one pipe only",
       [] {
         rlimit limit = {256, 256};
         if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
         int last[2] = {-1, -1};
         for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
           last[0] = last[1];
           last[1] = fd;
         }
         if (last[0] < 0) return false;
         close(last[0]);
         close(last[1]);
         // Room for one pipe and no more: the first pipe fits, the second does not.
         int first[2];
         int second[2];
         if (pipe(first) != 0) return false;
         bool bites = pipe(second) != 0;
         close(first[0]);
         close(first[1]);
         return bites;
       }},
      {"no memory for a thread",
       [] {
         long pages = 0;
         if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
           if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
           std::fclose(statm);
         }
         if (pages == 0) return false;
         rlim_t size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
         rlimit limit = {size + (1 << 20), RLIM_INFINITY};
         if (setrlimit(RLIMIT_AS, &limit) != 0) return false;
         // Stacks that the parent's threads left for reuse would still let a thread start:
         // park threads on them until none is left.
         for (int parked = 0; parked < 256; ++parked) {
           try {
             std::thread([] {
               for (;;) pause();
             }).detach();
           } catch (const std::system_error&) {
             return true;
           }
         }
         return false;
       }},
  };
  for (const Case& c : cases) {
    int outcome = ExitOfChild([&] {
      struct sigaction before[3];
      const int handled[] = {SIGTERM, SIGHUP, SIGINT};
      for (int i = 0; i < 3; ++i) sigaction(handled[i], nullptr, &before[i]);
      if (!c.starve()) return kLimitDidNotBite;
      int open_before = OpenDescriptors();
      bool threw = false;
      try {
        EndRequests requests([] {});
        if (OpenDescriptors() != open_before) return kDescriptorsLeft;
        if (!OurHandlersAreGone(before)) return kHandlersLeft;
      } catch (...) {
        threw = true;
      }
      if (OpenDescriptors() != open_before) return kDescriptorsLeft;
      if (!OurHandlersAreGone(before)) return kHandlersLeft;
      return threw ? kThrew : kClean;
    });
    EXPECT_EQ(outcome, kClean) << c.what;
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
