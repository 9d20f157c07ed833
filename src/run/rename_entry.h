#pragma once

#include <string>

#include "platform/platform.h"
#include "run/name_index.h"

namespace lumwick {

// Which names a rename takes to be in use already, by entries other than the one renamed.
enum class NameClash {
  kExactName,      // only the very name
  kAnyLetterCase,  // the name in any letter case
};

// Why a disable is refused where the name its restore would take is held by another entry.
inline constexpr char kReasonRestoreNameTaken[] =
    "another entry holds the name it would be restored under";

// What a rename would meet at its new name, judged from the holders a directory reports.
struct NameVerdict {
  enum class Kind {
    kFree,           // rename it
    kTaken,          // refuse it
    kOwnSecondName,  // finish a rename cut off between its link and its unlink
  };
  Kind kind = Kind::kFree;
  std::string second_name;  // kOwnSecondName: the key by which the entry's own file holds it
};

// Judged once here for real runs on every system and for the dry run, which reports the
// holders as its renames in thought have left them.
NameVerdict JudgeName(const NameHolders& holders, NameClash clash);

// Renames the entry of `directory` to `target` (a name in the form of DirEntry::key) as a run
// renames: never replacing an entry, with the names `clash` counts as taken refusing it, and a
// name held only by the entry's own file under a second name taken for a rename cut off
// midway, which is finished by removing the old name. `names` is the directory's index, and
// follows the rename. On success `entry` names the entry under its new name. Where the new name
// is taken, an empty leftover of a rename cut off is removed (see LeftoverReservation): the
// holders, and the rename goes on; or the entry itself, and the rename is refused with the
// entry gone (`names.WasRemoved`).
// `restore_name`, for a disable: the name (a key) the entry's restore would take. M16: where
// another entry holds it, exactly, the disable is refused, so that the chart can come back.
RenameResult RenameEntry(Directory& directory, NameIndex& names, DirEntry* entry,
                         const std::string& target, NameClash clash,
                         const std::string* restore_name = nullptr);

}  // namespace lumwick
