#pragma once

// What a tree holds, entry by entry, so that a test can tell after a run that nothing was
// lost, replaced, duplicated or renamed against the rules.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <map>
#include <ostream>
#include <string>

namespace lumwick::faults {

struct Item {
  std::string dir;      // below the root, "/" between components; empty for the root
  std::string name;     // as stored on disk
  std::string content;  // a file's bytes, "-> target" for a link, "<dir>" for a directory
  bool operator==(const Item&) const = default;
};
void PrintTo(const Item& item, std::ostream* out);

// Every entry below `root` by inode; links are not followed.
using Inventory = std::map<ino_t, Item>;
Inventory TakeInventory(const std::string& root);

// How the run lowers a name on disk, for the code page the run used.
enum class NameRules { kUtf8, kCodePage932 };

// The names a run may give an entry of name `name`: its own, and, when its lowered name
// ends in ".bms" or ".$$$", the lowered name with either of those in place; a name that is
// no text in the code page keeps its bytes and only changes its extension.
bool MayBecome(NameRules rules, const std::string& name, const std::string& new_name);

// Passes when every entry is still there with its inode, directory and content, and has a
// name it may have become; directories keep their names.
::testing::AssertionResult NothingLost(NameRules rules, const Inventory& before,
                                       const Inventory& after);

// Passes when both hold the same entries under the same names; else names the differences.
::testing::AssertionResult SameEntries(const Inventory& expected, const Inventory& actual);

// UTF-8 lowered character by character where the lowercase has the same length; bytes that
// are not UTF-8 stay.
std::string LowerUtf8Model(const std::string& text);

}  // namespace lumwick::faults
