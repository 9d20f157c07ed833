// The text helpers in every code page: ExtensionOf and ReplaceExtension against a model that
// cuts the text into characters from the front, and Lowercase against one that lowers each
// character on its own through ICU; lengths are kept and no second byte is ever changed
// apart from its character. A text and its lowered form compare equal.

#include <fuzzer/FuzzedDataProvider.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/posix/posix_platform.h"
#include "run/file_ext.h"

namespace {

struct Page {
  int id;
  const char* collation;
  const char* converter;  // null for UTF-8
};
constexpr std::array<Page, 5> kPages = {{{932, "ja_JP", "ibm-943_P15A-2003"},
                                         {936, "zh_CN", "windows-936-2000"},
                                         {949, "ko_KR", "windows-949-2000"},
                                         {950, "zh_TW", "windows-950-2000"},
                                         {65001, "en_US", nullptr}}};

struct Unit {
  std::size_t start, size;
};

// The characters of a text, from the front: a lead byte and the byte after it make one.
std::vector<Unit> Units(const lumwick::CodePage& cp, std::string_view text) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n =
        cp.IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    units.push_back({i, n});
    i += n;
  }
  return units;
}

// Where the last single-byte ".", "\" or ":" stands; npos when there is none.
std::size_t LastDelimiter(const lumwick::CodePage& cp, std::string_view text) {
  std::size_t found = std::string_view::npos;
  for (const Unit& u : Units(cp, text)) {
    char c = text[u.start];
    if (u.size == 1 && (c == '.' || c == '\\' || c == ':')) found = u.start;
  }
  return found;
}

std::string_view ModelExt(const lumwick::CodePage& cp, std::string_view text) {
  std::size_t at = LastDelimiter(cp, text);
  return at != std::string_view::npos && text[at] == '.' ? text.substr(at) : std::string_view();
}

std::string ModelReplace(const lumwick::CodePage& cp, std::string_view text,
                         std::string_view extension) {
  std::size_t at = LastDelimiter(cp, text);
  if (at == std::string_view::npos || text[at] != '.') at = text.size();
  return std::string(text.substr(0, at)) + std::string(extension);
}

// One character lowered through ICU: the same bytes when it does not decode, has no
// lowercase, or its lowercase takes another number of bytes.
std::string LowerUnit(UConverter* converter, std::string_view bytes) {
  if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80) {
    char c = bytes[0];
    return std::string(1, c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(converter);
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  UChar units[4];
  int32_t n =
      ucnv_toUChars(converter, units, 4, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status) || n != 1 || U16_IS_SURROGATE(units[0])) return std::string(bytes);
  UChar lower = static_cast<UChar>(u_tolower(units[0]));
  if (lower == units[0]) return std::string(bytes);
  char out[8];
  ucnv_reset(converter);
  int32_t m = ucnv_fromUChars(converter, out, sizeof out, &lower, 1, &status);
  if (U_FAILURE(status) || static_cast<std::size_t>(m) != bytes.size()) {
    return std::string(bytes);
  }
  return std::string(out, static_cast<std::size_t>(m));
}

std::string ModelLowerUtf8(std::string_view text) {
  std::string out;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      i = start + 1;
      out.push_back(text[start]);
      continue;
    }
    UChar32 lower = u_tolower(c);
    if (U8_LENGTH(lower) != i - start) lower = c;
    uint8_t buffer[4];
    int32_t at = 0;
    U8_APPEND_UNSAFE(buffer, at, lower);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(at));
  }
  return out;
}

struct Fixture {
  std::unique_ptr<lumwick::posix::PosixPlatform> platform;
  UConverter* converter = nullptr;
};

Fixture& FixtureFor(std::size_t index) {
  static std::array<Fixture, kPages.size()> fixtures;
  Fixture& f = fixtures[index];
  if (!f.platform) {
    f.platform =
        std::make_unique<lumwick::posix::PosixPlatform>(kPages[index].id, kPages[index].collation);
    if (kPages[index].converter != nullptr) {
      UErrorCode status = U_ZERO_ERROR;
      f.converter = ucnv_open(kPages[index].converter, &status);
      if (U_FAILURE(status)) std::abort();
    }
  }
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::size_t page = input.ConsumeIntegralInRange<std::size_t>(0, kPages.size() - 1);
  const std::string extension = input.ConsumeRandomLengthString(8);
  const std::string text = input.ConsumeRemainingBytesAsString();
  Fixture& f = FixtureFor(page);
  const lumwick::Platform& platform = *f.platform;
  const lumwick::CodePage& cp = platform.code_page();

  const std::string_view ext = lumwick::ExtensionOf(cp, text);
  if (ext != ModelExt(cp, text)) std::abort();
  if (lumwick::ReplaceExtension(cp, text, ext) != text) std::abort();
  const std::string replaced = lumwick::ReplaceExtension(cp, text, extension);
  if (replaced != ModelReplace(cp, text, extension)) std::abort();
  if (replaced.size() != text.size() - ext.size() + extension.size()) std::abort();

  const std::string lowered = platform.Lowercase(text);
  if (lowered.size() != text.size()) std::abort();
  if (f.converter == nullptr) {
    if (lowered != ModelLowerUtf8(text)) std::abort();
  } else {
    // Character by character, a second byte only ever changing with its own character.
    for (const Unit& u : Units(cp, text)) {
      std::string_view original = std::string_view(text).substr(u.start, u.size);
      if (lowered.compare(u.start, u.size, LowerUnit(f.converter, original)) != 0) std::abort();
    }
  }
  // Lowering moves no delimiter, and changes letter case only.
  if (lumwick::ExtensionOf(cp, lowered).size() != ext.size()) std::abort();
  if (platform.CompareKey(lowered) != platform.CompareKey(text)) std::abort();
  // The cheap key for lookups agrees with the collation key on equality.
  if ((platform.FoldKey(lowered) == platform.FoldKey(text)) !=
      (platform.CompareKey(lowered) == platform.CompareKey(text))) {
    std::abort();
  }
  const std::string& other = text.size() > 1 ? text.substr(1) : std::string();
  if ((platform.FoldKey(other) == platform.FoldKey(text)) !=
      (platform.CompareKey(other) == platform.CompareKey(text))) {
    std::abort();
  }
  return 0;
}
