/*
 * Creates the font the windows use and measures UTF-8 text with it, for sizing controls by their
 * texts.
 */
#include "gui/win32/win32_font.h"

#include "platform/win32/wide_text.h"

namespace lumwick {

OwnedFont CreateDesignedFont() {
  return OwnedFont(CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック"));
}

int TextWidth(HWND window, HFONT font, std::string_view utf8) {
  std::wstring text = win32::Utf8ToWide(utf8);
  HDC dc = GetDC(window);
  // A font still selected into a context must not be deleted, so the old one goes back in before
  // the release.
  HGDIOBJ old_font = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old_font);
  ReleaseDC(window, dc);
  return size.cx;
}

}  // namespace lumwick
