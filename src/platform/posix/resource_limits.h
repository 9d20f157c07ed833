#pragma once

namespace lumwick::posix {

// The walk holds one open listing per level of depth: allow as many open files as the
// system lets this process have.
void RaiseOpenFileLimit();

}  // namespace lumwick::posix
