#include "run/rename_entry.h"

#include <algorithm>
#include <vector>

#include "run/leftover_reservation.h"

namespace lumwick {

namespace {

bool Holds(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

NameVerdict JudgeName(const NameHolders& holders, NameClash clash) {
  const std::vector<std::string>& holding = holders.letter_case_aside;
  const bool very_name = Holds(holders.exact, holders.target);
  // M13: the entry's own file under a second name is what a rename made as a link and an
  // unlink leaves when it is cut off between the two: the very name, or else the only holder.
  std::string own;
  if (very_name && Holds(holders.same_file, holders.target)) {
    own = holders.target;
  } else if (holding.size() == 1 && Holds(holders.same_file, holding.front())) {
    own = holding.front();
  }
  using Kind = NameVerdict::Kind;
  if (clash == NameClash::kExactName) {
    // M11: a restore heeds the very name alone, so that a chart hidden beside a twin in other
    // letter case can always come back.
    if (!own.empty()) return {Kind::kOwnSecondName, own};
    return {very_name ? Kind::kTaken : Kind::kFree, {}};
  }
  if (holding.empty()) return {};
  // Another entry holding the name in any letter case still refuses it.
  if (!own.empty() && holding.size() == 1) return {Kind::kOwnSecondName, own};
  return {Kind::kTaken, {}};
}

RenameResult RenameEntry(Directory& directory, NameIndex& names, DirEntry* entry,
                         const std::string& target, NameClash clash,
                         const std::string* restore_name) {
  NameHolders holders = names.HoldersOf(directory, *entry, target);
  NameVerdict verdict = JudgeName(holders, clash);
  if (verdict.kind == NameVerdict::Kind::kTaken) {
    // An empty leftover of a rename cut off, on either side, never refuses one for good.
    if (RemoveLeftoverEntry(directory, names, *entry, target)) {
      return {false, "an empty leftover of a rename cut off, removed"};
    }
    if (RemoveLeftoverHolders(
            directory, names, *entry,
            clash == NameClash::kExactName ? holders.exact : holders.letter_case_aside)) {
      verdict = JudgeName(names.HoldersOf(directory, *entry, target), clash);
    }
  }
  // The holders leave out the entry itself; but the very name it has is taken, by itself.
  if (target == names.NameOf(*entry)) verdict.kind = NameVerdict::Kind::kTaken;
  if (verdict.kind == NameVerdict::Kind::kTaken) {
    return {false,
            clash == NameClash::kExactName ? kReasonNameTaken : kReasonNameTakenLetterCaseAside};
  }
  // M16: hidden where its restore would meet another entry of that very name (a case twin
  // listed after it), the chart could never come back, and its name would be lost.
  if (restore_name && !names.HoldersOf(directory, *entry, *restore_name).exact.empty()) {
    return {false, kReasonRestoreNameTaken};
  }
  const std::string from = names.NameOf(*entry);
  const bool finishes = verdict.kind == NameVerdict::Kind::kOwnSecondName;
  const std::string& to = finishes ? verdict.second_name : target;
  RenameResult result = finishes ? directory.RemoveName(entry, to) : directory.Rename(entry, to);
  if (result.renamed) names.Renamed(directory, *entry, from, to);
  return result;
}

}  // namespace lumwick
