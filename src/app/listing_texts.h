#pragma once

// Every text of the list window and the main window's context menu, in UTF-8, in one table
// that each toolkit's view reads (so that another language goes into one place).

#include <iterator>
#include <string>
#include <string_view>

#include "app/listing_shape.h"
#include "listing/chart_list.h"
#include "platform/platform.h"
#include "run/clear_list.h"
#include "run/rename_entry.h"

namespace lumwick::listing_texts {

// The main window's context menu, in its order.
inline constexpr const char kPreviewItem[] = "プレビュー...";
inline constexpr const char kLastRunItem[] = "前回の実行結果...";
inline constexpr const char kRestoreAllItem[] = "すべての譜面を元に戻す...";

// The list window's caption, by what it shows.
inline constexpr const char kPreviewTitle[] = "プレビュー";
inline constexpr const char kRunTitle[] = "実行結果";
inline constexpr const char kRestoreTitle[] = "すべての譜面を元に戻した結果";

// The confirmation before everything is restored: before and after the count of the charts
// that are disabled now.
inline constexpr const char kRestoreConfirmBefore[] = "いま無効化されている譜面は ";
inline constexpr const char kRestoreConfirmAfter[] = " 個です。すべて元に戻しますか？";

// The work under way, and the count of charts seen so far after it.
inline constexpr const char kWorkingPreview[] = "譜面を確認しています...";
inline constexpr const char kWorkingRun[] = "譜面の名前を変えています...";
inline constexpr const char kChartsSeenBefore[] = "確認した譜面: ";
inline constexpr const char kChartsSeenAfter[] = " 個";
inline constexpr const char kCancelButton[] = "キャンセル";
// Above a list that a cancel or an error cut short.
inline constexpr const char kCutShort[] = "途中で止まりました。ここまでに名前を変えた譜面です。";

// Above the unmatched lines, where the clear record's first bytes say it was saved as other
// text than the bytes the game reads (which the run reads as the game does), in
// ClearRecordEncoding's order; none for plain text.
inline constexpr std::string_view kClearRecordNotices[] = {
    "",
    "clear.dat は UTF-16 (リトルエンディアン) で保存されています。ゲームと同じくバイト列のまま"
    "読むため、どの行も譜面に該当しません。",
    "clear.dat は UTF-16 (ビッグエンディアン) で保存されています。ゲームと同じくバイト列のまま"
    "読むため、どの行も譜面に該当しません。",
    "clear.dat の先頭に UTF-8 の BOM があります。ゲームと同じくバイト列のまま読むため、1 行目は"
    "譜面に該当しません。",
};
static_assert(std::size(kClearRecordNotices) ==
              static_cast<std::size_t>(ClearRecordEncoding::kUtf8WithMark) + 1);
inline std::string_view ClearRecordNotice(ClearRecordEncoding encoding) {
  return kClearRecordNotices[static_cast<int>(encoding)];
}

// The list window's controls.
inline constexpr const char kFilterLabel[] = "表示:";
inline constexpr const char kSearchLabel[] = "検索:";
inline constexpr const char kSearchPlaceholder[] = "曲名・アーティスト・パスの一部";
inline constexpr const char kExportButton[] = "書き出し...";
inline constexpr const char kCopyButton[] = "パスをコピー";
inline constexpr const char kRunButton[] = "この設定で実行";
inline constexpr const char kCloseButton[] = "閉じる";
inline constexpr const char kExportPrompt[] = "一覧の書き出し";
inline constexpr const char kTsvFiles[] = "タブ区切りテキスト (*.tsv)";
inline constexpr const char kJsonFiles[] = "JSON Lines (*.jsonl)";
inline constexpr const char kCannotExport[] = "一覧を書き出せません: ";  // then the reason
// The reasons no list is written to a file, after its path: it is, or would be, inside the
// game directory, or where it lies cannot be told.
inline constexpr const char kInsideTheGameDirectory[] =
    " はBM98ディレクトリの中にあります。ディレクトリの外を選んでください";
inline constexpr const char kCannotTellWhereItLies[] =
    " がBM98ディレクトリの外にあるか確かめられません。別の場所を選んでください";
// How the rows are sorted, from the mouse and from the keyboard (the header's tip).
inline constexpr const char kSortHelp[] =
    "見出しをクリックすると、その列で並べ替えます (2 回目は逆順、3 回目で元の順)。"
    "一覧を選んだまま Ctrl+1 から Ctrl+9 を押すと 1 から 9 番目の列の、Ctrl+0 で 10 番目の列の"
    "見出しのクリックと同じになります。Esc でウィンドウを閉じます。";
// The rows shown and all rows: "<shown> / <all> 行".
inline constexpr const char kRowsSeparator[] = " / ";
inline constexpr const char kRowsAfter[] = " 行";

// The filters, in ListFilter's order.
inline constexpr std::string_view kFilters[] = {
    "変わる譜面",                         // kChanged
    "実行後に無効",                       // kHiddenAfter
    "実行後に有効",                       // kVisibleAfter
    "読めない・レベルなし",               // kUnreadOrNoLevel
    "すべての譜面",                       // kAll
    "該当する譜面のない clear.dat の行",  // kUnmatched
};
static_assert(std::size(kFilters) == kListFilterCount);
inline std::string_view FilterName(ListFilter filter) { return kFilters[static_cast<int>(filter)]; }

// The chart columns, in ListColumn's order, and the one column of the unmatched lines.
inline constexpr std::string_view kColumns[] = {
    "パス",                        // kPath
    "曲名",                        // kTitle
    "☆",                           // kLevel
    "攻略済み",                    // kCleared
    "実行前",                      // kBefore
    "実行後",                      // kAfter
    "判定",                        // kRule
    "アーティスト",                // kArtist
    "ジャンル",                    // kGenre
    "名前を変えられなかった理由",  // kRefused
};
static_assert(std::size(kColumns) == kListColumnCount);
inline std::string_view ColumnName(ListColumn column) { return kColumns[static_cast<int>(column)]; }
inline constexpr const char kUnmatchedColumn[] = "clear.dat の行";

// The per-level table's fields, in ListingView's order: the level's name, then its counts
// (drawn as the table's rows).
inline constexpr std::string_view kLevelTableFields[] = {
    "☆", "譜面", "攻略済み", "無効 (実行前)", "無効 (実行後)",
};
static_assert(std::size(kLevelTableFields) == lumwick::kLevelTableFields);
inline constexpr const char kTotalRow[] = "計";

// Cell texts.
inline constexpr const char kEnabled[] = "有効";
inline constexpr const char kDisabled[] = "無効";
inline constexpr const char kCleared[] = "済";
inline constexpr const char kNotCleared[] = "未";

// The rules, in ListedRule's order: the command line's "rule" words in the window's language.
inline constexpr int kListedRuleCount = static_cast<int>(ListedRule::kKept) + 1;
inline constexpr std::string_view kRules[] = {
    "読めない",         // not-read
    "レベル行なし",     // no-level-line
    "レベルが範囲外",   // level-out-of-range
    "攻略済み・☆以下",  // cleared-at-or-below-easy
    "未攻略・☆以上",    // uncleared-at-or-above-hard
    "そのまま",         // kept
};
static_assert(std::size(kRules) == kListedRuleCount);
inline std::string_view RuleWords(ListedRule rule) { return kRules[static_cast<int>(rule)]; }
// Why a chart has no level line, where its lines end in LF alone (kLinesEndInLfOnly).
inline constexpr const char kLinesEndInLfOnly[] = "改行が LF のみ";

// What the run does to a chart, in ChartAction's order: the window's rule column says it,
// then the rule that decided it in brackets, where the rule says more than the action.
inline constexpr std::string_view kActions[] = {
    "そのまま",        // kKept
    "元に戻す",        // kRestored
    "元に戻せない",    // kRestoreRefused
    "無効にする",      // kHidden
    "無効のまま",      // kKeptHidden
    "無効にできない",  // kHideRefused
};
static_assert(std::size(kActions) == kChartActionCount);
// A chart without a level line whose lines end in LF alone is told so in place of the rule.
inline std::string RuleText(ChartAction action, ListedRule rule, bool lf_only_lines = false) {
  std::string text(kActions[static_cast<int>(action)]);
  // A refused restore has no level: its refusal says why, in the column beside.
  if (rule == ListedRule::kKept || action == ChartAction::kRestoreRefused) return text;
  const bool lf_only = rule == ListedRule::kNoLevelLine && lf_only_lines;
  return text.append(" (").append(lf_only ? kLinesEndInLfOnly : RuleWords(rule)).append(")");
}

// Why a rename was refused, in the window's language, for the reasons the run gives in words
// of its own; a reason the system gives stands as the system words it.
struct RefusalWords {
  std::string_view reason;
  std::string_view words;
};
inline constexpr RefusalWords kRefusals[] = {
    {kReasonNameTaken, "同じ名前のファイルがすでにあります"},
    {kReasonNameTakenLetterCaseAside, "大文字・小文字だけが違う名前のファイルがすでにあります"},
    {kReasonLetterCaseKept, "このファイルシステムでは大文字・小文字だけを変えられません"},
    {kReasonNotEmpty, "空のファイルではありません"},
    {kReasonRestoreNameTaken, "元に戻したときの名前のファイルがすでにあります"},
    {kReasonLinkItself, "シンボリックリンクそのものの名前は変えられません"},
};
inline std::string_view RefusalText(std::string_view reason) {
  for (const RefusalWords& refusal : kRefusals) {
    if (refusal.reason == reason) return refusal.words;
  }
  return reason;
}

}  // namespace lumwick::listing_texts
