#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/system.h"

namespace lumwick {

// An output file written where it stands: a device or a pipe, which cannot be replaced.
std::unique_ptr<OutputFile> MakeDirectOutput(std::unique_ptr<std::ofstream> stream);

// An output file written to a new file beside its target: Commit closes the stream and, when
// everything was written, calls `put_in_place` (empty, or the reason it failed, UTF-8); a file
// never put in place is removed by `discard`.
std::unique_ptr<OutputFile> MakeReplacingOutput(std::unique_ptr<std::ofstream> stream,
                                                std::function<std::string()> put_in_place,
                                                std::function<void()> discard);

}  // namespace lumwick
