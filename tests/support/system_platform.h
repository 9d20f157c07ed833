#pragma once

#include "platform/platform.h"

namespace lumwick::testing {

// The system's platform as if its ANSI code page were `code_page_id`: one for each code page,
// kept for the whole test program, so that the same suites run on every system. Its walks
// fetch ahead from the start, warm cache or not, so that every suite runs beside read-ahead.
Platform& SystemPlatformIn(int code_page_id);

}  // namespace lumwick::testing
