/*
 * Fills in the lead-byte table for a code page id and tells trail bytes by looking backwards
 * through it.
 */
#include "platform/code_page.h"

namespace lumwick {

namespace {

void SetRange(CodePage* code_page, int first, int last) {
  for (int byte = first; byte <= last; ++byte) code_page->lead_bytes.set(byte);
}

}  // namespace

CodePage CodePageFor(int id) {
  CodePage code_page;
  code_page.id = id;
  switch (id) {
    case 932:
      SetRange(&code_page, 0x81, 0x9F);
      SetRange(&code_page, 0xE0, 0xFC);
      break;
    case 936:
    case 949:
    case 950:
      SetRange(&code_page, 0x81, 0xFE);
      break;
    default:
      break;
  }
  return code_page;
}

bool IsTrailByte(const CodePage& code_page, std::string_view text, std::size_t index) {
  if (!code_page.double_byte()) return false;
  std::size_t leads = 0;
  // A trail byte can itself have a lead byte's value, so the whole run counts: in 932, bytes 81 81
  // 40 have one lead before index 1 (a trail byte) and two before index 2 (not one).
  while (index > 0 && code_page.IsLeadByte(static_cast<unsigned char>(text[index - 1]))) {
    ++leads;
    --index;
  }
  return leads % 2 == 1;
}

}  // namespace lumwick
