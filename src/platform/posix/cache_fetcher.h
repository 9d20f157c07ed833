#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/head_reads.h"

namespace lumwick::posix {

// Fetches through plain POSIX paths from `top`, a path on disk. Each call holds at most one
// directory, or a small batch of files (16, or fewer under a low open-file limit), open,
// and only for its own length.
std::unique_ptr<CacheFetcher> MakeCacheFetcher(std::string top,
                                               HeadReadWay way = HeadReadWay::kTogether);

// How many more descriptors the process may open now: its soft limit less those in use
// below it; 0 when that cannot be told.
std::size_t FreeDescriptors();

}  // namespace lumwick::posix
