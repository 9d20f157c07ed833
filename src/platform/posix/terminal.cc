#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/posix/locale_env.h"
#include "platform/system.h"

namespace lumwick {

namespace {

// A character set's name as names are compared: lowercase, without "-" and "_".
std::string NormalName(std::string name) {
  std::erase_if(name, [](char c) { return c == '-' || c == '_'; });
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

bool IsUtf8Charset(const std::string& name) { return NormalName(name) == "utf8"; }

std::string Convert(const char* to, const char* from, std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::string out(bytes.size() * 4 + 4, '\0');
  int32_t n = ucnv_convert(to, from, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                           static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::string(bytes);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

std::vector<std::string> TerminalArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::string TerminalToUtf8(std::string_view bytes) {
  std::string charset = posix::CharsetOfLocale(posix::LocaleNameFor("LC_CTYPE"));
  if (IsUtf8Charset(charset)) return std::string(bytes);
  return Convert("UTF-8", charset.c_str(), bytes);
}

std::string Utf8ToTerminal(std::string_view utf8) {
  std::string charset = posix::CharsetOfLocale(posix::LocaleNameFor("LC_CTYPE"));
  if (IsUtf8Charset(charset)) return std::string(utf8);
  return Convert(charset.c_str(), "UTF-8", utf8);
}

CodePage TerminalCodePage() {
  // The encodings whose second bytes reach below 0x80 (a backslash among them). GB18030's
  // four-byte characters are two pairs of code page 936's form, and the EUC encodings need
  // no lead bytes here: each byte of their characters lies above 0x7F.
  struct Family {
    const char* charset;
    int code_page;
  };
  static constexpr Family kFamilies[] = {
      {"sjis", 932}, {"shiftjis", 932},  {"cp932", 932},   {"windows31j", 932}, {"mskanji", 932},
      {"gbk", 936},  {"cp936", 936},     {"gb18030", 936}, {"cp949", 949},      {"uhc", 949},
      {"big5", 950}, {"big5hkscs", 950}, {"cp950", 950},
  };
  std::string name = NormalName(posix::CharsetOfLocale(posix::LocaleNameFor("LC_CTYPE")));
  for (const Family& family : kFamilies) {
    if (name == family.charset) return CodePageFor(family.code_page);
  }
  return CodePageFor(65001);
}

std::optional<std::string> ArgumentInCodePage(const TextServices& texts, std::string_view arg) {
  std::string utf8 = TerminalToUtf8(arg);
  std::string text = texts.FromUtf8(utf8);
  // Bytes that are no UTF-8 were no characters of the terminal's: they stay as they were.
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (status == U_INVALID_CHAR_FOUND) return text;
  // A character the code page holds comes back from it as it was.
  if (texts.ToUtf8(text) != utf8) return std::nullopt;
  return text;
}

// The locale's encoding, whatever the run's code page.
TerminalForCodePage::TerminalForCodePage(int) {}
TerminalForCodePage::~TerminalForCodePage() = default;

// The standard streams already write bytes unchanged to terminals, files and pipes alike.
void PrepareStandardStreams() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace lumwick
