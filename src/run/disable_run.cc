#include "run/disable_run.h"

#include <chrono>
#include <optional>

#include "platform/platform.h"
#include "run/dry_run.h"
#include "run/errors.h"
#include "run/int_from_text.h"
#include "run/level_cache.h"
#include "run/level_report.h"
#include "run/levels.h"
#include "run/messages.h"
#include "run/run_record.h"
#include "run/walk.h"

namespace lumwick {

namespace {

// Tells the listener the walk is under way for as long as it lives, whichever way the walk
// ends.
class WalkUnderWay {
 public:
  // A start that fails midway (the window shown busy already) is ended too.
  explicit WalkUnderWay(RunListener& listener) : listener_(listener) {
    try {
      listener_.WalkStarting();
    } catch (...) {
      listener_.WalkEnded();
      throw;
    }
  }
  ~WalkUnderWay() { listener_.WalkEnded(); }
  WalkUnderWay(const WalkUnderWay&) = delete;
  WalkUnderWay& operator=(const WalkUnderWay&) = delete;

 private:
  RunListener& listener_;
};

// The levels read by earlier runs of this game directory, and in `path` the file they are kept
// in; none where the user has no cache folder or the run keeps no cache. A cache that cannot
// be read is an empty one.
std::optional<LevelCache> OpenLevelCache(Platform& system, const std::string& game_dir,
                                         const RunOptions& options, std::string* path) {
  if (!options.level_cache) return std::nullopt;
  std::string folder = system.UserCacheFolder();
  if (folder.empty()) return std::nullopt;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::optional<LevelCache> cache(
      std::in_place, game_dir,
      options.started_ns != 0 ? options.started_ns
                              : std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  *path = folder + system.PathSeparator() + LevelCache::FileName(game_dir);
  // A dry run writes no cache: what it would learn is not kept.
  if (options.dry_run) cache->LearnNothing();
  if (FileBytes bytes = system.ReadWholeFile(*path); bytes.error == 0) {
    cache->Load(std::move(bytes.bytes));
  }
  return cache;
}

}  // namespace

RunResult PerformDisableRun(Platform& system, const RunRequest& request, RunListener& listener,
                            const RunOptions& options) {
  DryRunPlatform dry_run(system);
  Platform& platform = options.dry_run ? dry_run : system;
  const std::string& game_dir = request.game_dir;
  if (!platform.DirectoryExists(game_dir)) {
    return {RunResult::Kind::kNotice, platform.FromUtf8(messages::kNoDirectory), {}, 0};
  }
  const std::string clear_record = game_dir + '\\' + messages::kClearRecordName;
  if (!platform.FileTest(clear_record)) {
    return {RunResult::Kind::kNotice,
            clear_record + platform.FromUtf8(messages::kClearRecordMissing),
            {},
            0};
  }
  RunResult result;
  ClearRecordEncoding encoding = ClearRecordEncoding::kPlain;
  try {
    RunRecord record;
    std::string record_bytes;
    {
      FileBytes bytes = platform.ReadWholeFile(clear_record);
      if (bytes.error != 0) throw OpenError(platform, clear_record);
      encoding = ClearRecordEncodingOf(bytes.bytes);
      record.clear_list = ClearList(platform, bytes.bytes, game_dir);
      // The record's text is needed again only to tell its unmatched lines.
      if (options.find_unmatched) record_bytes = std::move(bytes.bytes);
    }
    if (options.find_unmatched) {
      record.clear_list.TrackMatches();
      record.match_every_chart = true;
    }
    record.easy_level = ParseInt32Or(request.easy, kEasyLevelOtherwise);
    record.hard_level = ParseInt32Or(request.hard, kHardLevelOtherwise);
    // M15: a chart is renamed only when its state changes; a dry run makes the same renames
    // in thought.
    record.net_renames = !options.step_by_step;
    std::string cache_path;
    std::optional<LevelCache> cache = OpenLevelCache(system, game_dir, options, &cache_path);
    if (cache) record.level_cache = &*cache;
    {
      WalkUnderWay under_way(listener);
      WalkGameTree(platform, game_dir, record, &listener);
    }
    // Whether it can be written or not changes nothing of the run.
    if (cache && !options.dry_run && cache->WorthWriting()) {
      system.WriteWholeFile(cache_path, cache->Serialize());
    }
    if (options.find_unmatched) {
      for (std::string_view line : record.clear_list.UnmatchedLines(record_bytes)) {
        result.unmatched_lines.emplace_back(line);
      }
    }
    if (request.report_wanted) result.report = FormatLevelReport(record);
  } catch (const SilentAbort&) {
    result = {RunResult::Kind::kAborted, {}, {}};
  } catch (const IoError& error) {
    result = {RunResult::Kind::kError, error.message(), error.path(), error.code()};
  } catch (const RunError& error) {
    result = {RunResult::Kind::kError, error.message(), error.path(), 0};
  }
  result.clear_record_encoding = encoding;
  return result;
}

}  // namespace lumwick
