#include "platform/win32/wide_text.h"

#include <windows.h>

#include <utility>

namespace lumwick::win32 {

namespace {

// MultiByteToWideChar over a whole text; false when `flags` asks for a strict decoding and a
// byte does not decode.
bool ToWide(UINT code_page, DWORD flags, std::string_view text, std::wstring* wide) {
  wide->clear();
  if (text.empty()) return true;
  int size = static_cast<int>(text.size());
  int n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (n <= 0) return false;
  wide->resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(code_page, flags, text.data(), size, wide->data(), n) == n;
}

std::string FromWide(UINT code_page, std::wstring_view wide) {
  if (wide.empty()) return {};
  // UTF-8 takes no flags; the others must not map a character to a look-alike ("best fit").
  DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  int size = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), size, text.data(), n, nullptr, nullptr);
  return text;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

void AppendBigEndian(std::wstring_view wide, std::string* out) {
  for (wchar_t unit : wide) {
    out->push_back(static_cast<char>((unit >> 8) & 0xFF));
    out->push_back(static_cast<char>(unit & 0xFF));
  }
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
  std::wstring wide;
  ToWide(CP_UTF8, 0, utf8, &wide);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) { return FromWide(CP_UTF8, wide); }

WideText::WideText(int code_page_id, std::wstring locale_name)
    : locale_name_(std::move(locale_name)) {
  code_page_.id = code_page_id;
  // The lead bytes as the system knows them for this code page.
  CPINFO info;
  if (GetCPInfo(static_cast<UINT>(code_page_id), &info) && info.MaxCharSize == 2) {
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
      for (int byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte) {
        code_page_.lead_bytes.set(static_cast<std::size_t>(byte));
      }
    }
  }
}

std::size_t WideText::CharLength(std::string_view text, std::size_t at) const {
  auto byte = static_cast<unsigned char>(text[at]);
  if (code_page_.double_byte()) {
    return code_page_.IsLeadByte(byte) && at + 1 < text.size() ? 2 : 1;
  }
  if (code_page_.id != CP_UTF8 || byte < 0xC2 || byte > 0xF4) return 1;
  std::size_t length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
  if (at + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  // Overlong forms and surrogates are left to the strict decoding to refuse.
  return length;
}

std::wstring WideText::Decode(std::string_view text) const {
  // A byte that is no character keeps its value, as a lone low surrogate.
  return DecodeMarking(text,
                       [](unsigned char byte) { return static_cast<wchar_t>(ByteMark(byte)); });
}

template <typename MarkFn>
std::wstring WideText::DecodeMarking(std::string_view text, MarkFn&& mark) const {
  std::wstring wide;
  UINT cp = static_cast<UINT>(code_page_.id);
  if (ToWide(cp, MB_ERR_INVALID_CHARS, text, &wide)) return wide;
  // Character by character, to keep what decodes and mark each byte that does not.
  wide.clear();
  std::wstring piece;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = CharLength(text, at);
    if (ToWide(cp, MB_ERR_INVALID_CHARS, text.substr(at, length), &piece)) {
      wide += piece;
    } else {
      for (std::size_t i = 0; i < length; ++i) {
        wide.push_back(mark(static_cast<unsigned char>(text[at + i])));
      }
    }
    at += length;
  }
  return wide;
}

std::wstring WideText::DecodeExactly(std::string_view text) const {
  std::wstring wide;
  std::string back;
  const UINT cp = static_cast<UINT>(code_page_.id);
  if (ToWide(cp, MB_ERR_INVALID_CHARS, text, &wide) && Encode(wide, &back) && back == text) {
    return wide;  // the common case
  }
  // Character by character, to keep what turns back and mark the bytes of what does not.
  return DecodedCharByChar<std::wstring>(
      code_page_, text, [&](std::string_view bytes, std::wstring* one) {
        return ToWide(cp, MB_ERR_INVALID_CHARS, bytes, one) && Encode(*one, &back) && back == bytes;
      });
}

bool WideText::Encode(std::wstring_view wide, std::string* text) const {
  *text = FromWide(static_cast<UINT>(code_page_.id), wide);
  std::wstring back;
  // Lossless exactly when the text decodes to the same UTF-16 again.
  return ToWide(static_cast<UINT>(code_page_.id), MB_ERR_INVALID_CHARS, *text, &back) &&
         back == wide;
}

std::wstring WideText::LowercaseWide(std::wstring_view wide) const {
  if (wide.empty()) return {};
  int size = static_cast<int>(wide.size());
  int n = LCMapStringEx(locale_name_.c_str(), LCMAP_LOWERCASE, wide.data(), size, nullptr, 0,
                        nullptr, nullptr, 0);
  if (n <= 0) return std::wstring(wide);
  std::wstring lower(static_cast<std::size_t>(n), L'\0');
  LCMapStringEx(locale_name_.c_str(), LCMAP_LOWERCASE, wide.data(), size, lower.data(), n, nullptr,
                nullptr, 0);
  return lower;
}

std::string WideText::LowerChar(std::string_view character) const {
  {
    std::lock_guard<std::mutex> lock(lower_cache_lock_);
    auto cached = lower_cache_.find(std::string(character));
    if (cached != lower_cache_.end()) return cached->second;
  }
  // Made outside the lock: two threads that make it at once make the same.
  std::string result(character);
  std::wstring wide;
  if (ToWide(static_cast<UINT>(code_page_.id), MB_ERR_INVALID_CHARS, character, &wide)) {
    std::string lower;
    // Only a lowercase form of the same byte length that the code page holds exactly.
    if (Encode(LowercaseWide(wide), &lower) && lower.size() == character.size()) {
      result = lower;
    }
  }
  std::lock_guard<std::mutex> lock(lower_cache_lock_);
  lower_cache_.emplace(std::string(character), result);
  return result;
}

std::string WideText::Lowercase(std::string_view text) const {
  std::string out(text);
  if (IsAscii(text)) {
    for (char& c : out) c = LowerAscii(c);
    return out;
  }
  for (std::size_t at = 0; at < out.size();) {
    std::size_t length = CharLength(out, at);
    if (length == 1 && static_cast<unsigned char>(out[at]) < 0x80) {
      out[at] = LowerAscii(out[at]);
    } else {
      std::string lower = LowerChar(std::string_view(out).substr(at, length));
      out.replace(at, length, lower);
    }
    at += length;
  }
  return out;
}

// The locale's sort key without regard to letter case, then the text in upper case as the
// file system compares names (ordinal), unit by unit: equal keys exactly when the texts
// differ in letter case only, ordered by the locale's collation first.
std::string WideText::CompareKey(std::string_view text) const {
  std::wstring wide = Decode(text);
  std::string key;
  if (!wide.empty()) {
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    int size = static_cast<int>(wide.size());
    int n = LCMapStringEx(locale_name_.c_str(), flags, wide.data(), size, nullptr, 0, nullptr,
                          nullptr, 0);
    if (n > 0) {
      key.resize(static_cast<std::size_t>(n));
      LCMapStringEx(locale_name_.c_str(), flags, wide.data(), size,
                    reinterpret_cast<wchar_t*>(key.data()), n, nullptr, nullptr, 0);
      // The sort key ends with a zero byte, which no byte before it is: it ends the first part.
      key.resize(key.find('\0'));
    }
  }
  key.push_back('\0');
  if (!wide.empty()) {
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    AppendBigEndian(wide, &key);
  }
  return key;
}

std::string WideText::FromUtf8(std::string_view utf8) const {
  if (code_page_.id == CP_UTF8) return std::string(utf8);
  return FromWide(static_cast<UINT>(code_page_.id), Utf8ToWide(utf8));
}

std::string WideText::ToUtf8(std::string_view text) const {
  return WideToUtf8(DecodeMarking(text, [](unsigned char) { return L'\xFFFD'; }));
}

}  // namespace lumwick::win32
