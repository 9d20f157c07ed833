/*
 * Raises the soft limit on open files to the hard one; if either call fails, the old limit stays.
 */
#include "platform/posix/resource_limits.h"

#include <sys/resource.h>

namespace lumwick::posix {

void RaiseOpenFileLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace lumwick::posix
