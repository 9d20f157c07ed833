#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/code_page.h"

namespace lumwick::win32 {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// The code page's text services on the Win32 API, for any number of threads at once: the
// system's conversions keep no state of ours, and the cache of lowercased characters that
// it fills as it goes is used under a lock.
class WideText {
 public:
  // `locale_name`: the locale whose case rules and collation apply (a Windows locale name).
  WideText(int code_page_id, std::wstring locale_name);

  const CodePage& code_page() const { return code_page_; }
  const std::wstring& locale_name() const { return locale_name_; }

  std::string Lowercase(std::string_view text) const;
  std::string CompareKey(std::string_view text) const;
  std::string FromUtf8(std::string_view utf8) const;  // substitutes what the code page lacks
  std::string ToUtf8(std::string_view text) const;    // substitutes U+FFFD for bad bytes

  // Code page text as UTF-16. A byte that does not decode becomes U+DC00 plus the byte, so
  // that no two different texts decode alike (and such a name is never found on disk).
  std::wstring Decode(std::string_view text) const;
  // `text` in UTF-16, each character that the code page would not write back as its own bytes
  // as U+DC00 plus each of its bytes (see TextServices::DecodeExactly).
  std::wstring DecodeExactly(std::string_view text) const;
  // UTF-16 as code page text; false when the code page cannot hold it without loss (`text`
  // then holds the substituted form).
  bool Encode(std::wstring_view wide, std::string* text) const;
  // A lowercased copy by the locale's rules (for names the code page cannot hold).
  std::wstring LowercaseWide(std::wstring_view wide) const;

 private:
  // The length in bytes of the character starting at `text[at]`: 1 for a byte that starts
  // no longer character.
  std::size_t CharLength(std::string_view text, std::size_t at) const;
  std::string LowerChar(std::string_view character) const;
  // Decode, with each byte that is no character turned into `mark(byte)`.
  template <typename MarkFn>
  std::wstring DecodeMarking(std::string_view text, MarkFn&& mark) const;

  CodePage code_page_;
  std::wstring locale_name_;
  mutable std::mutex lower_cache_lock_;
  mutable std::unordered_map<std::string, std::string> lower_cache_;  // under the lock
};

}  // namespace lumwick::win32
