#pragma once

#include <memory>
#include <string>

#include "platform/other_code_pages.h"
#include "platform/platform.h"
#include "platform/posix/icu_text.h"

namespace lumwick::posix {

// The platform on Linux: a Linux file system seen the way Windows (and Wine) would show it
// to the run, in the code page of the user's locale.
class PosixPlatform : public TextForwardedTo<Platform, IcuText> {
 public:
  // The code page and collation from the environment's locale variables.
  PosixPlatform();
  PosixPlatform(int code_page_id, const std::string& collation_locale_id);

  void AppendLowercase(std::string_view text, std::string* lower) const override {
    text_.AppendLowercase(text, lower);
  }
  std::string FoldKey(std::string_view text) const override { return text_.FoldKey(text); }
  void AppendFoldKey(std::string_view text, std::string* key) const override {
    text_.AppendFoldKey(text, key);
  }
  // Characters are folded one by one, each to its code point's UTF-8 bytes.
  bool FoldKeysJoin() const override { return true; }
  std::u16string DecodeExactly(int code_page_id, std::string_view text) const override;
  char PathSeparator() const override { return '/'; }
  std::string_view TextLineEnd() const override { return "\n"; }

  bool DirectoryExists(const std::string& path) override;
  bool FileTest(const std::string& path) override;
  FileBytes ReadWholeFile(const std::string& path) override;
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override;
  int WriteWholeFile(const std::string& path, std::string_view bytes) override;
  std::string ExecutablePath() const override;
  // $XDG_CONFIG_HOME/lumwick, or ~/.config/lumwick: made private when missing.
  std::string UserSettingsFolder() const override;
  std::string UserCacheFolder() const override;
  std::unique_ptr<CacheFetcher> OpenCacheFetcher(const std::string& directory) override;
  ReadAheadStart read_ahead_start() const override { return read_ahead_start_; }
  void set_read_ahead_start(ReadAheadStart start) { read_ahead_start_ = start; }

 private:
  // `parent`/lumwick, made private where missing (one that exists is taken as it is), as a
  // text of the run's; empty where it cannot be made.
  std::string OwnFolderIn(const std::string& parent) const;

  IcuText text_;
  OtherCodePages<IcuText> other_code_pages_;
  ReadAheadStart read_ahead_start_ = ReadAheadStart::kWhenWaiting;
};

}  // namespace lumwick::posix
