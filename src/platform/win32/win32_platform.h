#pragma once

#include <memory>
#include <string>

#include "platform/other_code_pages.h"
#include "platform/platform.h"
#include "platform/win32/wide_text.h"

namespace lumwick::win32 {

// The platform on Windows: the wide file functions with paths of any length, text in the
// ANSI code page (or the one asked for) at the interface.
class Win32Platform : public TextForwardedTo<Platform, WideText> {
 public:
  Win32Platform(int code_page_id, std::wstring locale_name);

  std::u16string DecodeExactly(int code_page_id, std::string_view text) const override;
  char PathSeparator() const override { return '\\'; }
  std::string_view TextLineEnd() const override { return "\r\n"; }

  bool DirectoryExists(const std::string& path) override;
  bool FileTest(const std::string& path) override;
  FileBytes ReadWholeFile(const std::string& path) override;
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override;
  int WriteWholeFile(const std::string& path, std::string_view bytes) override;
  std::string ExecutablePath() const override;
  std::string UserCacheFolder() const override;
  std::unique_ptr<CacheFetcher> OpenCacheFetcher(const std::string& directory) override;
  ReadAheadStart read_ahead_start() const override { return ReadAheadStart::kWhenWaiting; }

  // The wide path that a path of the run's stands for.
  std::wstring WidePath(const std::string& path) const;

 private:
  WideText text_;
  OtherCodePages<WideText> other_code_pages_;
};

}  // namespace lumwick::win32
