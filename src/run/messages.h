#pragma once

// The program's own texts, in UTF-8; they are converted to the code page where used.

namespace lumwick::messages {

inline constexpr const char kNoDirectory[] = "指定されたディレクトリは存在しません";
inline constexpr const char kClearRecordName[] = "clear.dat";
inline constexpr const char kClearRecordMissing[] = "が存在しません";  // after the path
inline constexpr const char kCannotOpenBefore[] = "ファイル ";  // "ファイル %s は開けません"
inline constexpr const char kCannotOpenAfter[] = " は開けません";
inline constexpr const char kClipboardRefused[] = "クリップボードを開くことができません";
inline constexpr const char kCannotWriteAfter[] = " に書き込めません";  // "%s に書き込めません"
inline constexpr const char kChooseDirectoryPrompt[] = "BM98ディレクトリの選択";

}  // namespace lumwick::messages
