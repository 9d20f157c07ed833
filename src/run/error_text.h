#pragma once

#include <string>

#include "platform/code_page.h"

namespace lumwick {

// The text an error is shown with: its message, with "." appended unless the message is
// empty or ends in a single-byte character of code 0x2E or below.
std::string ErrorBoxText(const CodePage& code_page, const std::string& message);

}  // namespace lumwick
