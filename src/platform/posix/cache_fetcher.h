#pragma once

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

}  // namespace lumwick::posix
