#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "platform/system.h"

namespace lumwick {

// An output file written where it stands: a device or a pipe, which cannot be replaced.
std::unique_ptr<OutputFile> MakeDirectOutput(std::unique_ptr<std::ofstream> stream);

}  // namespace lumwick
