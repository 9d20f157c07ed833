#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/platform.h"

struct UConverter;
struct UCollator;

namespace lumwick::posix {

// The code page's text services on ICU, for any number of threads at once. Past its
// construction it reads only its own tables and the collator (ICU's calls that take a
// collator as const may share it), and learns each character's bytes in the code page once,
// in a table of atomic entries; its one converter keeps state between calls (the callback it
// was last given), so it is used under a lock, call by call. The collator is opened by the
// first call that needs it (most runs need none, and opening it reads ICU's collation data),
// once for all threads.
class IcuText {
 public:
  IcuText(int code_page_id, const std::string& collation_locale_id);
  ~IcuText();
  IcuText(const IcuText&) = delete;
  IcuText& operator=(const IcuText&) = delete;

  const CodePage& code_page() const { return code_page_; }
  std::string Lowercase(std::string_view text) const;
  void AppendLowercase(std::string_view text, std::string* lower) const;
  std::string CompareKey(std::string_view text) const;
  // The case-folded text in UTF-8: equal exactly when CompareKey is, without the collation.
  std::string FoldKey(std::string_view text) const;
  void AppendFoldKey(std::string_view text, std::string* key) const;
  std::string FromUtf8(std::string_view utf8) const;  // substitutes what the code page lacks
  std::string ToUtf8(std::string_view text) const;    // substitutes U+FFFD for bad bytes

  // `text` in UTF-16, each character that the code page would not write back as its own bytes
  // as U+DC00 plus each of its bytes (see TextServices::DecodeExactly).
  std::u16string DecodeExactly(std::string_view text) const;

  // Whether every byte of `text` belongs to a character of the code page.
  bool IsText(std::string_view text) const;

  // kExact for valid UTF-8 the code page holds, kLossy for valid UTF-8 it cannot hold
  // (substituted), kRaw for bytes that are not UTF-8 (taken as code page bytes as they stand).
  NameForm DiskNameToText(std::string_view disk_name, std::string* text) const;
  // The disk name for a name the run built: UTF-8 where the bytes decode, else the bytes.
  std::string TextToDiskName(std::string_view text) const;
  // The simple case folding of a disk name, for matching names without regard to case: a
  // name that is not UTF-8 is folded as the code page text the run takes it for. Each folded
  // UTF-16 unit stands in the bytes UTF-8 gives it (a lone surrogate too), so two folds are
  // equal exactly when their units are, and an ASCII name's fold is its lowercase.
  std::string FoldDiskName(std::string_view disk_name) const;
  // FoldDiskName's fold without memory of its own, for the common name: UTF-8 whose
  // characters and their folds all lie in the Basic Multilingual Plane. Into `out`, room for
  // three bytes a byte of the name; its size, or npos for any other name.
  static std::size_t FoldBmpDiskName(std::string_view disk_name, char* out);
  // Names up to this long are folded in memory of the caller's stack.
  static constexpr std::size_t kShortName = 255;

 private:
  bool utf8() const { return converter_ == nullptr; }
  // Whether every byte of the text is an ASCII character that the code page holds as that
  // byte, as UTF-8 does (IBM's Shift-JIS swaps three control characters).
  bool IsAsciiAsInUtf8(std::string_view text) const;
  // Decodes to UTF-16; a byte that does not decode becomes U+DC00 plus the byte, so that no
  // two different texts decode alike.
  void Decode(std::string_view text, std::u16string* out) const;
  // The fold key of code page text straight from its bytes through the decoding tables,
  // each character folded alone, as FoldKeyByUnits gives it; false, with nothing appended,
  // where a decoded unit is a lead surrogate, which that way may pair with the next one.
  bool AppendFoldCodePage(std::string_view text, std::string* key) const;
  // The fold key through the decoded UTF-16 text: the tail of CompareKey.
  std::string FoldKeyByUnits(std::string_view text) const;
  // In the constructor, before any other thread can see the converter.
  void BuildTables();
  bool EncodeUnit(char16_t unit, std::string* out) const;
  // Whether the converter writes any text as each character's own bytes one after another,
  // each at most two.
  bool EncodesUnitByUnit() const;
  // A BMP unit's bytes as the converter writes it alone, stopping where it lacks it: learnt
  // on first use, under the converter's lock, and kept in unit_bytes_.
  uint32_t UnitBytes(char16_t unit) const;
  // UTF-8 text in the code page, unit by unit; false where a unit is lacking or not in the
  // BMP, or the converter does not write text unit by unit.
  bool EncodeByUnits(std::string_view utf8_text, std::string* out) const;
  // Converts UTF-16 into the code page: stopping at a character the code page lacks (false),
  // or with it substituted.
  enum class Lacking { kStop, kSubstitute };
  bool Encode(const std::u16string& units, Lacking lacking, std::string* out) const;

  CodePage code_page_;
  UConverter* converter_ = nullptr;    // null for UTF-8
  mutable std::mutex converter_lock_;  // held by each call that uses the converter
  // The collator of the locale, opened on first use, or an exception where it cannot be.
  const UCollator* Collator() const;
  std::string collation_locale_id_;
  mutable std::once_flag collator_opened_;
  mutable UCollator* collator_ = nullptr;
  // Code pages other than UTF-8: single bytes and byte pairs to UTF-16 (kInvalid where they
  // do not decode), and their lowercase forms in the code page.
  static constexpr char16_t kInvalid = 0xFFFF;
  std::array<char16_t, 256> decode_single_{};
  std::vector<char16_t> decode_pair_;
  std::array<unsigned char, 256> lower_single_{};
  // The decoded units' simple case folding (kInvalid where they do not decode).
  std::array<char16_t, 256> fold_single_{};
  std::vector<char16_t> fold_pair_;
  bool printable_ascii_as_utf8_ = false;  // 0x20 to 0x7E decode to themselves
  // Each BMP unit's bytes: 0 until learnt, then kLacksUnit, or kKnowsUnit, the count of
  // bytes (1 or 2) from bit 16 on, the first byte in bits 8 to 15 and the second in 0 to 7.
  static constexpr uint32_t kKnowsUnit = 1u << 30;
  static constexpr uint32_t kLacksUnit = 1u << 31;
  std::unique_ptr<std::atomic<uint32_t>[]> unit_bytes_;
  std::vector<uint16_t> lower_pair_;
};

// UTF-8 lowercased where a character's lowercase form has the same length; bytes that are
// not UTF-8 stay as they are.
std::string LowerUtf8(std::string_view text);
// The same where the text stands.
void LowerUtf8InPlace(char* text, std::size_t size);

}  // namespace lumwick::posix
