#include "listing/list_target.h"

#include <memory>
#include <vector>

#include "platform/ascii_case.h"

namespace lumwick {

namespace {

bool SameLetterCaseAside(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Whether the directory at `at` of a chain of real parents is the game directory.
bool IsGameDirectory(const GameDirectoryFacts& game, const std::vector<HoldingDirectory>& chain,
                     std::size_t at) {
  if (chain[at].identity == *game.identity) return true;
  if (game.real_names.empty() || chain.size() - at != game.real_names.size()) return false;
  for (std::size_t i = 0; i < game.real_names.size(); ++i) {
    if (!SameLetterCaseAside(chain[at + i].name, game.real_names[i])) return false;
  }
  return true;
}

}  // namespace

GameDirectoryFacts FactsOfGameDirectory(Platform& platform, const std::string& game_dir) {
  GameDirectoryFacts facts;
  facts.path = game_dir;
  facts.exists = platform.DirectoryExists(game_dir);
  if (!facts.exists) return facts;
  if (std::unique_ptr<Directory> directory = platform.OpenDirectory(game_dir)) {
    facts.identity = directory->Facts().Identity();
  }
  if (!facts.identity) return facts;
  // Its real path, where the path reaches the very directory the platform opened.
  const OutputHolders holders = HoldersOfOutput(OutputPathFromUtf8(platform.ToUtf8(game_dir)));
  if (holders.whole && !holders.chains.empty()) {
    const std::vector<HoldingDirectory>& chain = holders.chains.front();
    if (!chain.empty() && chain.front().identity == *facts.identity) {
      for (const HoldingDirectory& directory : chain) facts.real_names.push_back(directory.name);
    }
  }
  return facts;
}

ListTargetVerdict JudgeListTarget(const GameDirectoryFacts& game, const OutputHolders& target) {
  // Nothing lies inside a directory that is not there (and the run stops at its check).
  if (!game.exists) return ListTargetVerdict::kAllowed;
  if (!game.identity) return ListTargetVerdict::kCannotTell;
  for (const std::vector<HoldingDirectory>& chain : target.chains) {
    for (std::size_t at = 0; at < chain.size(); ++at) {
      if (IsGameDirectory(game, chain, at)) return ListTargetVerdict::kInsideTheGameDirectory;
    }
  }
  // The game directory may lie above the parent that could not be told.
  if (!target.whole) return ListTargetVerdict::kCannotTell;
  return ListTargetVerdict::kAllowed;
}

ListTargetVerdict JudgeListTarget(const GameDirectoryFacts& game, const std::string& target) {
  if (!game.exists) return ListTargetVerdict::kAllowed;
  return JudgeListTarget(game, HoldersOfOutput(target));
}

}  // namespace lumwick
