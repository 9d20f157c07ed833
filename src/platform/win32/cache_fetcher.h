#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace lumwick::win32 {

// Fetches listings and chart heads into the system's cache for the tree at `top`, a wide
// path of any length. Its paths are that path and the listed names in UTF-8, so that the
// read-ahead can tell charts by their ASCII extension.
std::unique_ptr<CacheFetcher> MakeCacheFetcher(const std::wstring& top);

}  // namespace lumwick::win32
