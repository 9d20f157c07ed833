#pragma once

namespace lumwick {

// For the platforms' HoldersOfOutput: `path`, or else the nearest path above it, that
// `take_directory` takes. Each path from `path` up (`parent_of` gives the one above, empty
// above the top) goes to `take_directory`, which says whether it named a directory, and took
// it, until one does.
template <class Path, class ParentOf, class TakeDirectory>
void TakeNearestDirectory(Path path, ParentOf parent_of, TakeDirectory take_directory) {
  for (; !path.empty(); path = parent_of(path)) {
    if (take_directory(path)) return;
  }
}

}  // namespace lumwick
