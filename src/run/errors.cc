/*
 * Gives failed file steps their message: an error code picks a UTF-8 text, or a path is set
 * between two fixed halves, and TextServices converts the UTF-8 parts before RunError stores the
 * result.
 */
#include "run/errors.h"

#include "platform/platform.h"
#include "run/messages.h"

namespace lumwick {

namespace {

// The run-time library's own I/O codes, beside the system's, in the message table.
constexpr int kReadBeyondEnd = 100;
constexpr int kDiskWriteFull = 101;
constexpr int kInvalidNumericInput = 106;

}  // namespace

std::string InOutMessageUtf8(int code) {
  switch (code) {
    case kErrorFileNotFound:
      return "ファイルが見つかりません";
    case kErrorPathNotFound:
      return "不正なファイル名です";
    case kErrorTooManyOpenFiles:
      return "オープンしたファイルが多すぎます";
    case kErrorAccessDenied:
      return "ファイルへのアクセスが拒否されました";
    case kReadBeyondEnd:
      return "ファイルの末尾以降を読み込みました";
    case kDiskWriteFull:
      return "ディスクがいっぱいです";
    case kInvalidNumericInput:
      return "入力値が数値ではありません";
    default:
      return "I/O エラー (" + std::to_string(code) + ")";
  }
}

// code_ is initialised after the base class, so the message has to come from the parameter.
IoError::IoError(const TextServices& services, int code)
    : RunError(services.FromUtf8(InOutMessageUtf8(code))), code_(code) {}

// Only the fixed halves pass through FromUtf8; the path is joined byte for byte.
OpenError::OpenError(const TextServices& services, const std::string& path)
    : RunError(services.FromUtf8(messages::kCannotOpenBefore) + path +
               services.FromUtf8(messages::kCannotOpenAfter)) {}

}  // namespace lumwick
