#include <unicode/ucnv.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/posix/locale_env.h"
#include "platform/system.h"

namespace lumwick {

namespace {

bool IsUtf8Charset(std::string name) {
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "utf8";
}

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

// The standard streams already write bytes unchanged to terminals, files and pipes alike.
void PrepareStandardStreams() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace lumwick
