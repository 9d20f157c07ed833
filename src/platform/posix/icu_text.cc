#include "platform/posix/icu_text.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <stdexcept>

#include "platform/ascii_case.h"
#include "platform/posix/ascii_words.h"

namespace lumwick::posix {

namespace {

// A null return makes the constructor work in UTF-8, which is how 65001 is served. An id added
// here must stay within two bytes per character, since FromUtf8 and DiskNameToText size their
// buffers by that.
const char* ConverterName(int code_page_id) {
  switch (code_page_id) {
    case 932:
      return "ibm-943_P15A-2003";  // Windows' Shift-JIS, 0x5C as backslash
    case 936:
      return "windows-936-2000";
    case 949:
      return "windows-949-2000";
    case 950:
      return "windows-950-2000";
    // The single-byte Windows code pages, by ICU's own names for them.
    case 874:
      return "windows-874-2000";
    case 1250:
      return "ibm-5346_P100-1998";
    case 1251:
      return "ibm-5347_P100-1998";
    case 1252:
      return "ibm-5348_P100-1997";
    case 1253:
      return "ibm-5349_P100-1998";
    case 1254:
      return "ibm-5350_P100-1998";
    case 1255:
      return "ibm-9447_P100-2002";
    case 1256:
      return "ibm-9448_X100-2005";
    case 1257:
      return "ibm-9449_P100-2002";
    case 1258:
      return "ibm-5354_P100-1998";
    default:
      return nullptr;
  }
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

void DecodeUtf8(std::string_view text, std::u16string* out) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  // Never more units than bytes; writing through a pointer keeps the common ASCII case cheap.
  std::size_t at = out->size();
  out->resize(at + text.size());
  char16_t* units = out->data();
  for (int32_t i = 0; i < length;) {
    if (s[i] < 0x80) {
      units[at++] = s[i++];
      continue;
    }
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      units[at++] = ByteMark(s[start]);
      i = start + 1;
      continue;
    }
    if (U_IS_BMP(c)) {
      units[at++] = static_cast<char16_t>(c);
    } else {
      units[at++] = U16_LEAD(c);
      units[at++] = U16_TRAIL(c);
    }
  }
  out->resize(at);
}

// Simple case folding, code point by code point, so lengths never change meaning.
void FoldInPlace(std::u16string* text) {
  // ASCII and BMP characters that fold within the BMP are folded where they stand.
  char16_t* units = text->data();
  std::size_t size = text->size();
  std::size_t i = 0;
  for (; i < size; ++i) {
    char16_t unit = units[i];
    if (unit < 0x80) {
      if (unit >= 'A' && unit <= 'Z') units[i] = static_cast<char16_t>(unit - 'A' + 'a');
      continue;
    }
    if (U16_IS_SURROGATE(unit)) break;
    UChar32 c = u_foldCase(unit, U_FOLD_CASE_DEFAULT);
    if (!U_IS_BMP(c)) break;
    units[i] = static_cast<char16_t>(c);
  }
  if (i == size) return;
  // From the first surrogate, or the first fold that leaves the BMP, the rest is rebuilt, as the
  // number of units may change. The prefix before i is already folded. Markers for undecodable
  // bytes pass through unchanged: they are all trail surrogates, so neighbours never join into a
  // pair.
  std::u16string folded(*text, 0, i);
  folded.reserve(size);
  int32_t length = static_cast<int32_t>(size);
  for (int32_t at = static_cast<int32_t>(i); at < length;) {
    UChar32 c;
    U16_NEXT(text->data(), at, length, c);
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (U_IS_BMP(c)) {
      folded.push_back(static_cast<char16_t>(c));
    } else {
      folded.push_back(U16_LEAD(c));
      folded.push_back(U16_TRAIL(c));
    }
  }
  text->swap(folded);
}

void AppendUtf8(UChar32 c, std::string* out) {
  uint8_t buffer[4];
  int32_t at = 0;
  U8_APPEND_UNSAFE(buffer, at, c);
  out->append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(at));
}

void Check(UErrorCode status, const char* what) {
  // Only failures throw: ICU's warnings, such as a locale falling back to the root collation,
  // count as success.
  if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

}  // namespace

std::string LowerUtf8(std::string_view text) {
  std::string out(text);
  LowerUtf8InPlace(out.data(), out.size());
  return out;
}

void LowerUtf8InPlace(char* text, std::size_t size) {
  auto* s = reinterpret_cast<uint8_t*>(text);
  int32_t length = static_cast<int32_t>(size);
  for (int32_t i = 0; i < length;) {
    if (s[i] < 0x80) {
      i += static_cast<int32_t>(LowerAsciiRun(text, static_cast<std::size_t>(i), size, text + i));
      continue;
    }
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      i = start + 1;
      continue;
    }
    UChar32 lower = u_tolower(c);
    if (lower != c && U8_LENGTH(lower) == i - start) {
      int32_t at = start;
      U8_APPEND_UNSAFE(s, at, lower);  // same length as the character it replaces
    }
  }
}

IcuText::IcuText(int code_page_id, const std::string& collation_locale_id)
    : code_page_(CodePageFor(code_page_id)), collation_locale_id_(collation_locale_id) {
  UErrorCode status = U_ZERO_ERROR;
  if (const char* name = ConverterName(code_page_id)) {
    converter_ = ucnv_open(name, &status);
    Check(status, "ucnv_open");
    BuildTables();
    if (EncodesUnitByUnit()) unit_bytes_ = std::make_unique<std::atomic<uint32_t>[]>(65536);
  } else {
    code_page_ = CodePageFor(65001);
  }
}

IcuText::~IcuText() {
  if (converter_) ucnv_close(converter_);
  if (collator_) ucol_close(collator_);
}

void IcuText::BuildTables() {
  // The callback is set once: ucnv_toUChars resets the converter's state itself, and no
  // other call here changes how it converts to Unicode.
  UErrorCode set = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &set);
  Check(set, "ucnv_setToUCallBack");
  auto decode = [this](const char* bytes, int32_t size) -> char16_t {
    UErrorCode status = U_ZERO_ERROR;
    UChar out[4];
    int32_t n = ucnv_toUChars(converter_, out, 4, bytes, size, &status);
    return U_SUCCESS(status) && n == 1 ? out[0] : kInvalid;
  };
  decode_pair_.assign(65536, kInvalid);
  lower_pair_.assign(65536, 0);
  for (int byte = 0; byte < 256; ++byte) {
    char b = static_cast<char>(byte);
    lower_single_[byte] = static_cast<unsigned char>(byte);
    if (byte == 0) {
      decode_single_[0] = 0;
      continue;
    }
    if (code_page_.IsLeadByte(static_cast<unsigned char>(byte))) {
      decode_single_[byte] = kInvalid;
      for (int trail = 1; trail < 256; ++trail) {
        char pair[2] = {b, static_cast<char>(trail)};
        decode_pair_[byte << 8 | trail] = decode(pair, 2);
      }
      continue;
    }
    decode_single_[byte] = decode(&b, 1);
  }
  // Each decoded unit's simple case folding, as FoldInPlace makes it; a unit that folds
  // beyond the BMP is marked with a lead surrogate.
  auto fold = [](char16_t unit) -> char16_t {
    if (unit == kInvalid) return kInvalid;
    if (unit < 0x80) return static_cast<char16_t>(AsciiLower(static_cast<char>(unit)));
    const UChar32 c = u_foldCase(unit, U_FOLD_CASE_DEFAULT);
    return U_IS_BMP(c) ? static_cast<char16_t>(c) : char16_t{0xD800};
  };
  for (int byte = 0; byte < 256; ++byte) fold_single_[byte] = fold(decode_single_[byte]);
  fold_pair_.assign(65536, kInvalid);
  for (int index = 0; index < 65536; ++index) fold_pair_[index] = fold(decode_pair_[index]);
  printable_ascii_as_utf8_ = true;
  for (int byte = 0x20; byte < 0x7F; ++byte)
    printable_ascii_as_utf8_ &= decode_single_[byte] == byte;
  std::string encoded;
  for (int byte = 0x80; byte < 256; ++byte) {
    char16_t unit = decode_single_[byte];
    if (unit == kInvalid) continue;
    auto lower = static_cast<char16_t>(u_tolower(unit));
    encoded.clear();
    if (lower != unit && EncodeUnit(lower, &encoded) && encoded.size() == 1) {
      lower_single_[byte] = static_cast<unsigned char>(encoded[0]);
    }
  }
  for (int index = 0; index < 65536; ++index) {
    lower_pair_[index] = static_cast<uint16_t>(index);
    char16_t unit = decode_pair_[index];
    if (unit == kInvalid || U16_IS_SURROGATE(unit)) continue;
    auto lower = static_cast<char16_t>(u_tolower(unit));
    encoded.clear();
    if (lower != unit && EncodeUnit(lower, &encoded) && encoded.size() == 2) {
      lower_pair_[index] = static_cast<uint16_t>(static_cast<unsigned char>(encoded[0]) << 8 |
                                                 static_cast<unsigned char>(encoded[1]));
    }
  }
}

bool IcuText::EncodesUnitByUnit() const {
  // A converter without state (no shifts between single and double bytes) that maps no
  // sequence of characters as one writes a text as the bytes of its characters one by one.
  if (ucnv_getType(converter_) != UCNV_SBCS && ucnv_getType(converter_) != UCNV_DBCS &&
      ucnv_getType(converter_) != UCNV_MBCS) {
    return false;
  }
  if (ucnv_getMaxCharSize(converter_) > 2) return false;
  UErrorCode status = U_ZERO_ERROR;
  USet* set = uset_openEmpty();
  ucnv_getUnicodeSet(converter_, set, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &status);
  const bool one_by_one = U_SUCCESS(status) && !uset_hasStrings(set);
  uset_close(set);
  return one_by_one;
}

// Appends the unit's bytes, or returns false and leaves `out` alone when the code page lacks it.
// With a substituting callback, BuildTables could record the substitute character as some letter's
// lowercase form.
bool IcuText::EncodeUnit(char16_t unit, std::string* out) const {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(converter_);
  ucnv_setFromUCallBack(converter_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  char buffer[8];
  int32_t n = ucnv_fromUChars(converter_, buffer, sizeof buffer, &unit, 1, &status);
  if (U_FAILURE(status)) return false;
  out->append(buffer, static_cast<std::size_t>(n));
  return true;
}

void IcuText::Decode(std::string_view text, std::u16string* out) const {
  if (utf8()) {
    DecodeUtf8(text, out);
    return;
  }
  std::size_t at = out->size();
  out->resize(at + text.size());  // never more units than bytes
  char16_t* units = out->data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (code_page_.IsLeadByte(byte) && i + 1 < text.size()) {
      auto second = static_cast<unsigned char>(text[i + 1]);
      char16_t unit = decode_pair_[byte << 8 | second];
      if (unit == kInvalid) {
        // A lead byte and the byte after it are one character even where the pair means
        // nothing: the second byte is never read as a character of its own, just as
        // Lowercase and ExtensionOf never take it for one.
        units[at++] = ByteMark(byte);
        unit = ByteMark(second);
      }
      units[at++] = unit;
      ++i;
      continue;
    }
    char16_t unit = decode_single_[byte];
    units[at++] = unit != kInvalid ? unit : ByteMark(byte);
  }
  out->resize(at);
}

std::string IcuText::Lowercase(std::string_view text) const {
  std::string out;
  AppendLowercase(text, &out);
  return out;
}

void IcuText::AppendLowercase(std::string_view text, std::string* lower) const {
  const std::size_t from = lower->size();
  lower->append(text);
  char* out = lower->data() + from;
  const std::size_t size = text.size();
  if (utf8()) {
    LowerUtf8InPlace(out, size);
    return;
  }
  for (std::size_t i = 0; i < size; ++i) {
    auto byte = static_cast<unsigned char>(out[i]);
    if (byte < 0x80) {
      // No lead byte is ASCII, so a word of ASCII bytes holds single-byte characters only.
      if (std::size_t words = LowerAsciiWords(out + i, out + i, size - i)) {
        i += words - 1;
        continue;
      }
      out[i] = AsciiLower(out[i]);
    } else if (code_page_.IsLeadByte(byte) && i + 1 < size) {
      // A double-byte character is lowered as one, never its second byte alone.
      uint16_t lower_pair = lower_pair_[byte << 8 | static_cast<unsigned char>(out[i + 1])];
      out[i] = static_cast<char>(lower_pair >> 8);
      out[i + 1] = static_cast<char>(lower_pair & 0xFF);
      ++i;
    } else {
      out[i] = static_cast<char>(lower_single_[byte]);
    }
  }
}

namespace {

// Writes `text`'s code points as UTF-8 into `bytes` from `at` on (a lone surrogate as three
// bytes, like any other BMP code point), so that byte order is code point order; returns the
// end. `bytes` has room for three bytes per UTF-16 unit.
int32_t AppendCodePoints(const std::u16string& text, uint8_t* bytes, int32_t at) {
  const int32_t size = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < size;) {
    UChar32 c;
    U16_NEXT(text.data(), i, size, c);
    U8_APPEND_UNSAFE(bytes, at, c);
  }
  return at;
}

}  // namespace

std::string IcuText::CompareKey(std::string_view text) const {
  std::u16string folded;
  folded.reserve(text.size());
  Decode(text, &folded);
  FoldInPlace(&folded);
  // The locale's collation of the folded text, then the folded code points themselves, so
  // that only texts that fold alike come out equal.
  int32_t size = static_cast<int32_t>(folded.size());
  std::string key(folded.size() * 4 + 32, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(key.data());
  const UCollator* collator = Collator();
  int32_t length =
      ucol_getSortKey(collator, folded.data(), size, bytes, static_cast<int32_t>(key.size()));
  if (static_cast<std::size_t>(length) + folded.size() * 3 > key.size()) {
    key.resize(static_cast<std::size_t>(length) + folded.size() * 3);
    bytes = reinterpret_cast<uint8_t*>(key.data());
    length = ucol_getSortKey(collator, folded.data(), size, bytes, length);
  }
  // The sort key ends in its NUL, its only one. UTF-16 order differs from code point order
  // (between surrogates and U+E000..U+FFFF); UTF-8, lone surrogates written as three bytes
  // like any other BMP code point, keeps code point order, in a byte for ASCII.
  key.resize(static_cast<std::size_t>(AppendCodePoints(folded, bytes, length)));
  return key;
}

const UCollator* IcuText::Collator() const {
  std::call_once(collator_opened_, [this] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* opened = ucol_open(collation_locale_id_.c_str(), &status);
    Check(status, "ucol_open");
    collator_ = opened;
  });
  return collator_;
}

bool IcuText::IsAsciiAsInUtf8(std::string_view text) const {
  if (utf8()) return IsAscii(text);
  return std::all_of(text.begin(), text.end(), [this](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && decode_single_[byte] == byte;
  });
}

namespace {

// Whether a character that UTF-8 writes in three bytes belongs to the scripts without letter
// case that Japanese, Chinese and Korean names are mostly written in: CJK symbols, kana, the
// ideographs, Hangul syllables and half-width kana. Each range holds only characters assigned
// since Unicode 14, and case folding never changes for an assigned character, so each folds to
// itself in every Unicode that ICU may bring (and one that knows it not yet leaves it alone).
bool HasNoCase(UChar32 c) {
  if (c < 0x3000) return false;
  if (c <= 0x30FF) return c <= 0x303F || (c >= 0x3041 && c <= 0x3096) || c >= 0x3099;
  return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xFF61 && c <= 0xFF9F);
}

// The fold key of UTF-8 text straight from its bytes, as Decode, FoldInPlace and
// AppendCodePoints give it: each character folded alone, each byte of no character as the
// lone surrogate Decode makes of it, written as three bytes.
void AppendFoldUtf8(std::string_view text, std::string* appended) {
  std::string& key = *appended;
  const std::size_t before = key.size();
  key.resize(before + text.size() * 3);  // a byte never takes more than three
  auto* out = reinterpret_cast<uint8_t*>(key.data() + before);
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t at = 0;
  for (int32_t i = 0; i < length;) {
    if (s[i] < 0x80) {
      const auto run = static_cast<int32_t>(LowerAsciiRun(text.data(), static_cast<std::size_t>(i),
                                                          text.size(), key.data() + before + at));
      i += run;
      at += run;
      continue;
    }
    // A whole character of three bytes that has no case is its own fold, bytes and all.
    if ((s[i] & 0xF0) == 0xE0 && i + 2 < length && (s[i + 1] & 0xC0) == 0x80 &&
        (s[i + 2] & 0xC0) == 0x80 &&
        HasNoCase((s[i] & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F))) {
      out[at] = s[i];
      out[at + 1] = s[i + 1];
      out[at + 2] = s[i + 2];
      at += 3;
      i += 3;
      continue;
    }
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      c = ByteMark(s[start]);
      i = start + 1;
    } else {
      c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    }
    U8_APPEND_UNSAFE(out, at, c);
  }
  key.resize(before + static_cast<std::size_t>(at));
}

}  // namespace

bool IcuText::AppendFoldCodePage(std::string_view text, std::string* appended) const {
  std::string& key = *appended;
  const std::size_t before = key.size();
  key.resize(before + text.size() * 3);  // a byte never decodes to more than one BMP unit
  auto* out = reinterpret_cast<uint8_t*>(key.data() + before);
  int32_t at = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80 && printable_ascii_as_utf8_) {
      if (std::size_t words =
              LowerPrintableAsciiWords(text.data() + i, key.data() + before + at, size - i)) {
        at += static_cast<int32_t>(words);
        i += words - 1;
        continue;
      }
    }
    char16_t folded;
    if (code_page_.IsLeadByte(byte) && i + 1 < size) {
      const auto second = static_cast<unsigned char>(text[++i]);
      folded = fold_pair_[byte << 8 | second];
      if (folded == kInvalid) {
        U8_APPEND_UNSAFE(out, at, ByteMark(byte));  // as Decode marks a pair of no character
        folded = ByteMark(second);
      }
    } else {
      folded = fold_single_[byte];
      if (folded == kInvalid) folded = ByteMark(byte);
    }
    if (folded < 0x80) {
      out[at++] = static_cast<uint8_t>(folded);
      continue;
    }
    // A lead surrogate could pair with the next unit, and a fold beyond the BMP is marked as
    // one: both are left to the general way.
    if (U16_IS_LEAD(folded)) {
      key.resize(before);
      return false;
    }
    U8_APPEND_UNSAFE(out, at, folded);
  }
  key.resize(before + static_cast<std::size_t>(at));
  return true;
}

std::string IcuText::FoldKey(std::string_view text) const {
  std::string key;
  AppendFoldKey(text, &key);
  return key;
}

std::string IcuText::FoldKeyByUnits(std::string_view text) const {
  std::u16string folded;
  folded.reserve(text.size());
  Decode(text, &folded);
  FoldInPlace(&folded);
  // The folded code points alone: the tail of CompareKey.
  std::string key(folded.size() * 3, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(key.data());
  key.resize(static_cast<std::size_t>(AppendCodePoints(folded, bytes, 0)));
  return key;
}

void IcuText::AppendFoldKey(std::string_view text, std::string* key) const {
  if (utf8()) {
    AppendFoldUtf8(text, key);
  } else if (!AppendFoldCodePage(text, key)) {
    *key += FoldKeyByUnits(text);
  }
}

std::string IcuText::FromUtf8(std::string_view utf8_text) const {
  if (utf8() || IsAscii(utf8_text)) return std::string(utf8_text);
  std::u16string units;
  DecodeUtf8(utf8_text, &units);
  std::string out;
  Encode(units, Lacking::kSubstitute, &out);
  return out;
}

bool IcuText::Encode(const std::u16string& units, Lacking lacking, std::string* out) const {
  out->assign(units.size() * 2 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = 0;
  {
    std::lock_guard<std::mutex> lock(converter_lock_);
    ucnv_reset(converter_);
    ucnv_setFromUCallBack(
        converter_,
        lacking == Lacking::kStop ? UCNV_FROM_U_CALLBACK_STOP : UCNV_FROM_U_CALLBACK_SUBSTITUTE,
        nullptr, nullptr, nullptr, &status);
    n = ucnv_fromUChars(converter_, out->data(), static_cast<int32_t>(out->size()), units.data(),
                        static_cast<int32_t>(units.size()), &status);
  }
  if (lacking == Lacking::kStop && U_FAILURE(status)) return false;
  Check(status, "ucnv_fromUChars");
  out->resize(static_cast<std::size_t>(n));
  return true;
}

std::string IcuText::ToUtf8(std::string_view text) const {
  std::u16string units;
  Decode(text, &units);
  std::string out;
  out.reserve(units.size() * 3);
  int32_t size = static_cast<int32_t>(units.size());
  for (int32_t i = 0; i < size;) {
    UChar32 c;
    U16_NEXT(units.data(), i, size, c);
    // Each undecodable byte gives a U+FFFD of its own, so a bad pair gives two.
    AppendUtf8(U_IS_SURROGATE(c) ? 0xFFFD : c, &out);
  }
  return out;
}

std::size_t IcuText::FoldBmpDiskName(std::string_view disk_name, char* out) {
  const auto* s = reinterpret_cast<const uint8_t*>(disk_name.data());
  auto* folded = reinterpret_cast<uint8_t*>(out);
  const int32_t length = static_cast<int32_t>(disk_name.size());
  int32_t at = 0;
  for (int32_t i = 0; i < length;) {
    if (s[i] < 0x80) {
      const auto run = static_cast<int32_t>(
          LowerAsciiRun(disk_name.data(), static_cast<std::size_t>(i), disk_name.size(), out + at));
      i += run;
      at += run;
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0 || !U_IS_BMP(c)) return std::string_view::npos;
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (!U_IS_BMP(c)) return std::string_view::npos;
    U8_APPEND_UNSAFE(folded, at, c);
  }
  return static_cast<std::size_t>(at);
}

std::string IcuText::FoldDiskName(std::string_view disk_name) const {
  if (disk_name.size() <= kShortName) {
    char folded[3 * kShortName];
    if (std::size_t size = FoldBmpDiskName(disk_name, folded); size != std::string_view::npos) {
      return std::string(folded, size);
    }
  }
  std::u16string text;
  DecodeUtf8(disk_name, &text);
  bool undecodable = false;
  for (char16_t unit : text) undecodable |= unit >= 0xDC80 && unit <= 0xDCFF;
  if (undecodable && !utf8()) {
    text.clear();
    Decode(disk_name, &text);
  }
  FoldInPlace(&text);
  // Unit by unit, a surrogate too, so that no two folds give the same bytes.
  std::string fold;
  fold.reserve(text.size() * 3);
  for (char16_t unit : text) AppendUtf8(unit, &fold);
  return fold;
}

std::u16string IcuText::DecodeExactly(std::string_view text) const {
  std::u16string units;
  Decode(text, &units);
  if (utf8() || IsAsciiAsInUtf8(text)) return units;
  std::string back;
  if (Encode(units, Lacking::kStop, &back) && back == text) return units;  // the common case
  // Character by character, to keep what turns back and mark the bytes of what does not.
  return DecodedCharByChar<std::u16string>(
      code_page_, text, [&](std::string_view bytes, std::u16string* one) {
        Decode(bytes, one);
        return Encode(*one, Lacking::kStop, &back) && back == bytes;
      });
}

bool IcuText::IsText(std::string_view text) const {
  if (IsAscii(text)) return true;
  if (utf8()) return IsUtf8(text);
  std::u16string units;
  Decode(text, &units);
  // The double-byte tables hold no surrogates: these units stand for bytes that do not decode.
  for (char16_t unit : units) {
    if (unit >= 0xDC00 && unit <= 0xDCFF) return false;
  }
  return true;
}

uint32_t IcuText::UnitBytes(char16_t unit) const {
  std::atomic<uint32_t>& held = unit_bytes_[unit];
  uint32_t known = held.load(std::memory_order_relaxed);
  if (known != 0) return known;
  std::string bytes;
  bool encoded;
  {
    std::lock_guard<std::mutex> lock(converter_lock_);
    encoded = EncodeUnit(unit, &bytes);
  }
  known = kLacksUnit;
  if (encoded && (bytes.size() == 1 || bytes.size() == 2)) {
    known = kKnowsUnit | static_cast<uint32_t>(bytes.size()) << 16 |
            static_cast<unsigned char>(bytes[0]) << 8 |
            (bytes.size() == 2 ? static_cast<unsigned char>(bytes[1]) : 0u);
  }
  // Every thread that learns a unit learns the same: which store comes last does not matter.
  held.store(known, std::memory_order_relaxed);
  return known;
}

bool IcuText::EncodeByUnits(std::string_view utf8_text, std::string* out) const {
  if (!unit_bytes_) return false;
  out->resize(utf8_text.size() * 2);  // two bytes at most for each unit, each a byte or more
  auto* bytes = reinterpret_cast<uint8_t*>(out->data());
  std::size_t at = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(utf8_text.data());
  const int32_t length = static_cast<int32_t>(utf8_text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0 || !U_IS_BMP(c) || U_IS_SURROGATE(c)) return false;
    const uint32_t known = UnitBytes(static_cast<char16_t>(c));
    if (known == kLacksUnit) return false;
    bytes[at++] = static_cast<uint8_t>(known >> 8);
    if ((known >> 16 & 0xFF) == 2) bytes[at++] = static_cast<uint8_t>(known);
  }
  out->resize(at);
  return true;
}

NameForm IcuText::DiskNameToText(std::string_view disk_name, std::string* text) const {
  text->assign(disk_name);
  if (IsAscii(disk_name)) return NameForm::kExact;
  if (!IsUtf8(disk_name)) return NameForm::kRaw;
  if (utf8()) return NameForm::kExact;
  if (EncodeByUnits(disk_name, text)) return NameForm::kExact;
  std::u16string units;
  DecodeUtf8(disk_name, &units);
  if (Encode(units, Lacking::kStop, text)) return NameForm::kExact;
  Encode(units, Lacking::kSubstitute, text);
  return NameForm::kLossy;
}

std::string IcuText::TextToDiskName(std::string_view text) const {
  if (utf8() || IsAscii(text)) return std::string(text);
  // Each character straight from the decoding tables to UTF-8, as Decode gives its units.
  std::string out(text.size() * 3, '\0');  // a byte never decodes to more than one BMP unit
  auto* bytes = reinterpret_cast<uint8_t*>(out.data());
  int32_t at = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char16_t unit = decode_single_[byte];
    if (code_page_.IsLeadByte(byte) && i + 1 < text.size()) {
      unit = decode_pair_[byte << 8 | static_cast<unsigned char>(text[++i])];
    }
    // kInvalid is no surrogate: it stands for bytes that do not decode, as a surrogate would.
    if (unit == kInvalid || U16_IS_SURROGATE(unit)) return std::string(text);  // keep the bytes
    U8_APPEND_UNSAFE(bytes, at, unit);
  }
  out.resize(static_cast<std::size_t>(at));
  return out;
}

}  // namespace lumwick::posix
