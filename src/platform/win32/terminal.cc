// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h first
// clang-format on

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>

#include "platform/system.h"
#include "platform/win32/wide_text.h"

// On Windows the terminal's encoding is the ANSI code page, or the code page of the run
// (TerminalForCodePage): what is written reaches a console as wide text and a file or a pipe
// as the code page's bytes. Arguments arrive as wide text
// and are kept in UTF-8, never in the ANSI code page: that one may not hold them, and its
// conversion would put a look-alike or "?" in place of such a character, before the run's
// own code page (--code-page) is even known.

namespace lumwick {

namespace {

// The code page of the text for the terminal; CP_ACP (0) for the ANSI code page.
std::atomic<UINT> terminal_code_page{CP_ACP};

UINT TerminalCodePageId() {
  const UINT chosen = terminal_code_page.load(std::memory_order_relaxed);
  return chosen != CP_ACP ? chosen : GetACP();
}

// Converts between a code page and UTF-8; the bytes as they are when a byte does not decode
// or a character has no form in `to` (which would be written "?").
std::string Convert(UINT from, UINT to, std::string_view bytes) {
  if (bytes.empty() || from == to) return std::string(bytes);
  int size = static_cast<int>(bytes.size());
  int n = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::string(bytes);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n);
  // UTF-8 holds every character, and takes no question whether a default was used.
  BOOL used_default = FALSE;
  BOOL* lossy = to == CP_UTF8 ? nullptr : &used_default;
  const DWORD flags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  int m = WideCharToMultiByte(to, flags, wide.data(), n, nullptr, 0, nullptr, lossy);
  if (m <= 0 || used_default) return std::string(bytes);
  std::string out(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(to, flags, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

// Standard output or standard error: a console gets wide text (so that it shows the code
// page's characters whatever its own code page), anything else the bytes unchanged.
class StandardStreamBuffer : public std::streambuf {
 public:
  explicit StandardStreamBuffer(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
               GetConsoleMode(handle_, &mode) != 0;
    setp(buffer_, buffer_ + sizeof buffer_);
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  bool Flush() {
    std::string_view bytes(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    bool ok = console_ ? WriteWide(bytes) : WriteBytes(bytes);
    setp(buffer_, buffer_ + sizeof buffer_);
    return ok;
  }

  bool WriteBytes(std::string_view bytes) {
    while (!bytes.empty()) {
      DWORD wrote = 0;
      if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr)) {
        return false;
      }
      bytes.remove_prefix(wrote);
    }
    return true;
  }

  bool WriteWide(std::string_view bytes) {
    // A character cut by the buffer's end waits for the rest of its bytes.
    std::string text = pending_ + std::string(bytes);
    std::size_t whole = CompleteLength(text);
    pending_ = text.substr(whole);
    text.resize(whole);
    if (text.empty()) return true;
    std::wstring wide(text.size(), L'\0');
    int n = MultiByteToWideChar(TerminalCodePageId(), 0, text.data(), static_cast<int>(text.size()),
                                wide.data(), static_cast<int>(wide.size()));
    DWORD wrote = 0;
    return n > 0 && ::WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(n), &wrote, nullptr);
  }

  // How much of `text` is whole characters of the terminal's code page.
  static std::size_t CompleteLength(std::string_view text) {
    const UINT code_page = TerminalCodePageId();
    if (code_page == CP_UTF8) {
      std::size_t at = text.size();
      std::size_t back = 0;
      while (at > 0 && back < 3 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) {
        --at;
        ++back;
      }
      if (at == 0) return text.size();
      auto lead = static_cast<unsigned char>(text[at - 1]);
      std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      return length > back + 1 ? at - 1 : text.size();
    }
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t length = IsDBCSLeadByteEx(code_page, static_cast<BYTE>(text[at])) != 0 ? 2 : 1;
      if (at + length > text.size()) break;
      at += length;
    }
    return at;
  }

  HANDLE handle_;
  bool console_ = false;
  char buffer_[4096];
  std::string pending_;
};

}  // namespace

std::vector<std::string> TerminalArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(win32::WideToUtf8(wide[i]));
  LocalFree(wide);
  return args;
}

// The terminal gives nothing but the arguments, which are UTF-8 already.
std::string TerminalToUtf8(std::string_view bytes) { return std::string(bytes); }

std::string Utf8ToTerminal(std::string_view utf8) {
  return Convert(CP_UTF8, TerminalCodePageId(), utf8);
}

CodePage TerminalCodePage() { return CodePageFor(static_cast<int>(TerminalCodePageId())); }

TerminalForCodePage::TerminalForCodePage(int code_page_id)
    : previous_(terminal_code_page.exchange(static_cast<UINT>(code_page_id))) {}

TerminalForCodePage::~TerminalForCodePage() { terminal_code_page.store(previous_); }

std::optional<std::string> ArgumentInCodePage(const TextServices& texts, std::string_view arg) {
  const auto code_page = static_cast<UINT>(texts.code_page().id);
  if (code_page == CP_UTF8 || arg.empty()) return std::string(arg);  // UTF-8 holds them all
  std::wstring wide = win32::Utf8ToWide(arg);
  int size = static_cast<int>(wide.size());
  // Without best fit: a character the code page lacks becomes its default character, and
  // the conversion says so.
  BOOL used_default = FALSE;
  int n = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                              nullptr, &used_default);
  if (n <= 0 || used_default) return std::nullopt;
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), size, text.data(), n, nullptr,
                      nullptr);
  return text;
}

bool StandardErrorIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void PrepareStandardStreams() {
  // Never destroyed: the standard library flushes the streams after every static object of
  // the program has gone.
  std::cout.rdbuf(new StandardStreamBuffer(STD_OUTPUT_HANDLE));
  std::cerr.rdbuf(new StandardStreamBuffer(STD_ERROR_HANDLE));
}

}  // namespace lumwick
