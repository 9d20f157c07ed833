#include "run/error_text.h"

namespace lumwick {

std::string ErrorBoxText(const CodePage& code_page, const std::string& message) {
  if (message.empty()) return message;
  auto last = static_cast<unsigned char>(message.back());
  // A double-byte last character counts as above 0x2E, whatever its second byte.
  bool low_single_byte = last <= 0x2E && !IsTrailByte(code_page, message, message.size() - 1);
  return low_single_byte ? message : message + ".";
}

}  // namespace lumwick
