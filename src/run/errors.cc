#include "run/errors.h"

#include "platform/platform.h"
#include "run/messages.h"

namespace lumwick {

std::string InOutMessageUtf8(int code) {
  switch (code) {
    case 2:
      return "ファイルが見つかりません";
    case 3:
      return "不正なファイル名です";
    case 4:
      return "オープンしたファイルが多すぎます";
    case 5:
      return "ファイルへのアクセスが拒否されました";
    case 100:
      return "ファイルの末尾以降を読み込みました";
    case 101:
      return "ディスクがいっぱいです";
    case 106:
      return "入力値が数値ではありません";
    default:
      return "I/O エラー (" + std::to_string(code) + ")";
  }
}

EInOutError::EInOutError(const Platform& platform, int code)
    : Exception(platform.FromUtf8(InOutMessageUtf8(code))), code_(code) {}

EFOpenError::EFOpenError(const Platform& platform, const std::string& path)
    : Exception(platform.FromUtf8(messages::kCannotOpenBefore) + path +
                platform.FromUtf8(messages::kCannotOpenAfter)) {}

}  // namespace lumwick
