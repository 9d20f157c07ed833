/*
 * Clears empty files out of a rename's way from either side, the holders of the wanted name or the
 * entry itself. Both removals finish their checks before deleting, then tell the name index of
 * each file gone.
 */
#include "run/leftover_reservation.h"

#include <algorithm>

#include "run/file_system_trust.h"

namespace lumwick {

bool MayHoldLeftovers(Directory& directory) {
  return MayHoldReservations(directory.Facts().FileSystemType());
}

bool RemoveLeftoverHolders(Directory& directory, NameIndex& names, const DirEntry& entry,
                           const std::vector<std::string>& holders) {
  std::vector<std::string> others;
  for (const std::string& key : holders) {
    if (key != entry.key) others.push_back(key);
  }
  // Without the empty test, all_of over no keys would be true and the function would report a
  // removal that never happened.
  if (others.empty() || !MayHoldLeftovers(directory)) return false;
  // One holder with content keeps them all: with two empty and one not, nothing is deleted.
  if (!std::all_of(others.begin(), others.end(),
                   [&](const std::string& key) { return directory.IsEmptyFile(key); })) {
    return false;
  }
  for (const std::string& key : others) {
    if (!directory.RemoveEmptyFile(key).renamed) return false;
    // Updated inside the loop, so the index stays right if a later removal fails.
    names.Removed(directory, key);
  }
  return true;
}

bool RemoveLeftoverEntry(Directory& directory, NameIndex& names, const DirEntry& entry,
                         const std::string& target) {
  NameHolders holders = names.HoldersOf(directory, entry, target);
  const bool held_by_another =
      std::any_of(holders.letter_case_aside.begin(), holders.letter_case_aside.end(),
                  [&](const std::string& key) { return key != entry.key; });
  if (!held_by_another || !MayHoldLeftovers(directory) || !directory.IsEmptyFile(entry.key)) {
    return false;
  }
  if (!directory.RemoveEmptyFile(entry.key).renamed) return false;
  names.Removed(directory, entry.key);
  return true;
}

}  // namespace lumwick
