#pragma once

// Where a list (the command line's list file, a window's export) may be written: never where
// it is, or once made would be, inside the game directory, so that a list never takes the
// place of the game's own files (clear.dat, a chart). Decided by the identities of the
// directories, up the target's real parents, so that letter case, links, junctions, ".." and
// the long path form cannot hide where it lies.

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/system.h"

namespace lumwick {

// What a target is judged against: whether the game directory exists, which directory it is
// (none where the system cannot tell), and the names of its real path, from its own up to
// the root's (where the system tells them): a file system that finds names in any letter
// case may give a directory another identity for each spelling of its name, and another
// again later (FAT and exFAT through FUSE do).
struct GameDirectoryFacts {
  bool exists = false;
  std::optional<DirectoryIdentity> identity;
  std::vector<std::string> real_names;  // in the terminal's encoding
  // The directory as the run was given it (code page bytes), which paths shown to people
  // begin with.
  std::string path;
};

// The game directory `game_dir` (as the run takes it, code page bytes) as `platform` finds it.
GameDirectoryFacts FactsOfGameDirectory(Platform& platform, const std::string& game_dir);

enum class ListTargetVerdict {
  kAllowed,
  kInsideTheGameDirectory,
  // The game directory exists, but where it or the target lies cannot be told: refused too.
  kCannotTell,
};

// A target, as the system tells where it lies (see HoldersOfOutput). A directory on its way
// is the game directory where it has the game directory's identity, or where its real path
// is the game directory's, letter case aside.
ListTargetVerdict JudgeListTarget(const GameDirectoryFacts& game, const OutputHolders& target);
// The same for a path in the terminal's encoding, as OpenOutputFile takes it.
ListTargetVerdict JudgeListTarget(const GameDirectoryFacts& game, const std::string& target);

}  // namespace lumwick
