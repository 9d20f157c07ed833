#pragma once

namespace lumwick::posix {

// The Windows error code for an errno value. An errno without a Windows counterpart gets a
// code with the customer bit (0x20000000) set, which no system code and no code of the
// program's message table can be.
int WindowsCodeFromErrno(int error);

}  // namespace lumwick::posix
