#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace lumwick::posix {

// Fetches through plain POSIX paths from `top`, a path on disk. Each call holds at most one
// file or directory open, and only for its own length.
std::unique_ptr<CacheFetcher> MakeCacheFetcher(std::string top);

}  // namespace lumwick::posix
