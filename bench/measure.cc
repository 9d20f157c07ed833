// Runs one program and tells how long it took and how much memory it used at its peak:
//
//   lumwick-measure OUT ERR PROGRAM [ARG...]
//
// The program's standard output goes to the file OUT, its standard error to ERR. Prints
// "WALL_NS CPU_US PEAK_RSS_KIB EXIT_STATUS". Linux counts the memory a child shares with
// its parent until exec in the child's peak, so the benchmark starts every program through
// this small, statically linked helper instead of straight from its own larger process.
// Plain C library only, to stay small.

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: lumwick-measure OUT ERR PROGRAM [ARG...]\n");
    return 64;
  }
  int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 || err < 0) {
    perror("lumwick-measure");
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    return 2;
  }
  if (pid == 0) {
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) {
    perror("wait4");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  long long wall_ns = (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  long long cpu_us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                     usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  printf("%lld %lld %ld %d\n", wall_ns, cpu_us, usage.ru_maxrss, exit_status);
  return 0;
}
