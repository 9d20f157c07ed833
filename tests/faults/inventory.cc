/*
 * Records a directory tree keyed by inode and judges what a run did to it by comparing two such
 * records. The inode lets a file be recognised after a rename, where a path could not. One
 * comparison accepts the renames a run may make, predicting the names with lowercase models built
 * here on ICU; the other demands identical entries. Names are handled as raw bytes, since they
 * need not be valid text in any encoding.
 */
#include "faults/inventory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "platform/code_page.h"
#include "run/file_ext.h"

namespace lumwick::faults {

namespace {

std::string ReadAt(int dir_fd, const char* name) {
  std::string bytes;
  int fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // A marker instead of an error, so the file still gets an entry in the inventory.
  if (fd < 0) return "<unreadable>";
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return bytes;
}

void Walk(int dir_fd, const std::string& dir, Inventory* inventory) {
  // On success the stream owns dir_fd and closedir closes it; on failure it is still ours to
  // close. Until then dir_fd also serves the calls relative to this directory.
  DIR* listing = fdopendir(dir_fd);
  if (listing == nullptr) {
    close(dir_fd);
    return;
  }
  while (dirent* d = readdir(listing)) {
    std::string name = d->d_name;
    // Following these would recurse without end.
    if (name == "." || name == "..") continue;
    struct stat st;
    // Links are described, not followed. An entry that disappears after being listed is left out.
    if (fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Two hard links to one file share an inode and so one entry, under the name listed last.
    Item item{dir, name, {}};
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      ssize_t n = readlinkat(dir_fd, d->d_name, target, sizeof target);
      // readlinkat writes no terminating zero, so the length must come from its result; a failure
      // gives an empty target.
      item.content = "-> " + std::string(target, n < 0 ? 0 : static_cast<std::size_t>(n));
    } else if (S_ISDIR(st.st_mode)) {
      item.content = "<dir>";
      int sub = openat(dir_fd, d->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      // The callee takes over sub. Paths are relative to the root, whose own path is empty: "g",
      // then "g/s".
      if (sub >= 0) Walk(sub, dir.empty() ? name : dir + "/" + name, inventory);
    } else if (S_ISREG(st.st_mode)) {
      item.content = ReadAt(dir_fd, d->d_name);
    } else {
      item.content = "<special>";
    }
    (*inventory)[st.st_ino] = std::move(item);
  }
  closedir(listing);
}

bool IsUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // U8_NEXT yields a negative value for an ill-formed sequence. Empty text passes.
    if (c < 0) return false;
  }
  return true;
}

// Whether every byte belongs to a character of code page 932.
bool IsShiftJis(const std::string& text) {
  static UConverter* converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    return ucnv_open("ibm-943_P15A-2003", &status);
  }();
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(converter);
  // ICU substitutes a replacement character by default; stopping turns a bad byte into an error
  // status that can be tested.
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  std::u16string units(text.size() + 1, u'\0');
  ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), text.data(),
                static_cast<int32_t>(text.size()), &status);
  return U_SUCCESS(status);
}

// Shift-JIS bytes as a Japanese locale lowers them: character by character, a lead byte and
// the byte after it as one, each through ICU; a character whose lowercase is missing from the
// code page or takes another number of bytes stays.
std::string LowerShiftJisModel(const std::string& text) {
  static UConverter* converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    return ucnv_open("ibm-943_P15A-2003", &status);
  }();
  CodePage cp932 = CodePageFor(932);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // A lead byte at the very end has no partner and is taken alone.
    std::size_t n =
        cp932.IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    std::string unit = text.substr(i, n);
    i += n;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    UChar decoded[4];
    int32_t units = ucnv_toUChars(converter, decoded, 4, unit.data(),
                                  static_cast<int32_t>(unit.size()), &status);
    // Anything that does not decode to exactly one unit keeps its bytes.
    if (U_SUCCESS(status) && units == 1 && !U16_IS_SURROGATE(decoded[0])) {
      UChar lower = static_cast<UChar>(u_tolower(decoded[0]));
      char encoded[8];
      ucnv_reset(converter);
      int32_t m = ucnv_fromUChars(converter, encoded, sizeof encoded, &lower, 1, &status);
      // Full-width "A", bytes 82 60, becomes 82 81: two bytes again, so it is replaced.
      if (lower != decoded[0] && U_SUCCESS(status) && static_cast<std::size_t>(m) == n) {
        unit.assign(encoded, n);
      }
    }
    out += unit;
  }
  return out;
}

}  // namespace

std::string LowerUtf8Model(const std::string& text) {
  std::string out;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      // U8_NEXT may have skipped several bytes; going back to the one after start copies bad bytes
      // singly and examines the rest afresh.
      i = start + 1;
      out.push_back(text[static_cast<std::size_t>(start)]);
      continue;
    }
    UChar32 lower = u_tolower(c);
    // A lowercase of another length is dropped: the Kelvin sign takes three bytes but its
    // lowercase "k" one, so it stays.
    if (U8_LENGTH(lower) != i - start) lower = c;
    uint8_t buffer[4];
    int32_t at = 0;
    U8_APPEND_UNSAFE(buffer, at, lower);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(at));
  }
  return out;
}

// GoogleTest finds this by its name and uses it in failure messages; the size is printed in place
// of the content.
void PrintTo(const Item& item, std::ostream* out) {
  *out << (item.dir.empty() ? "" : item.dir + "/") << item.name << " (" << item.content.size()
       << " bytes)";
}

Inventory TakeInventory(const std::string& root) {
  Inventory inventory;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A root that cannot be opened gives an empty inventory, not an error.
  if (fd >= 0) Walk(fd, "", &inventory);
  return inventory;
}

bool MayBecome(NameRules rules, const std::string& name, const std::string& new_name) {
  // Staying as it was is allowed for a name with any extension or none.
  if (new_name == name) return true;
  if (!IsUtf8(name) && (rules == NameRules::kUtf8 || !IsShiftJis(name))) {
    // Bytes that are no text in the code page keep every byte but their extension's.
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    // Lowered only for the comparison; the stem keeps its letter case, so byte FF followed by
    // "A.BMS" may become FF followed by "A.bms" or "A.$$$".
    std::string ext = LowerUtf8Model(name.substr(dot));
    if (ext != ".bms" && ext != ".$$$") return false;
    return new_name == name.substr(0, dot) + ".bms" || new_name == name.substr(0, dot) + ".$$$";
  }
  // A name that is valid UTF-8, plain ASCII included, follows the UTF-8 rules even under code page
  // 932.
  bool raw932 = rules == NameRules::kCodePage932 && !IsUtf8(name);
  std::string lowered = raw932 ? LowerShiftJisModel(name) : LowerUtf8Model(name);
  CodePage cp = CodePageFor(raw932 ? 932 : 65001);
  std::string_view ext = ExtensionOf(cp, lowered);
  if (ext != ".bms" && ext != ".$$$") return false;
  // The whole name is lowered, not just the extension: "Song.BMS" may become "song.bms" or
  // "song.$$$", but "Song.$$$" is rejected.
  return new_name == ReplaceExtension(cp, lowered, ".bms") ||
         new_name == ReplaceExtension(cp, lowered, ".$$$");
}

::testing::AssertionResult NothingLost(NameRules rules, const Inventory& before,
                                       const Inventory& after) {
  // Each earlier entry must still exist under its inode, in the same directory, with the same
  // content; only then is its name judged.
  for (const auto& [inode, item] : before) {
    auto now = after.find(inode);
    std::string where = (item.dir.empty() ? "" : item.dir + "/") + item.name;
    if (now == after.end()) return ::testing::AssertionFailure() << where << " is gone";
    if (now->second.dir != item.dir) {
      return ::testing::AssertionFailure() << where << " moved to " << now->second.dir;
    }
    if (now->second.content != item.content) {
      return ::testing::AssertionFailure() << where << " changed its content";
    }
    bool directory = item.content == "<dir>";
    // Directories may not be renamed at all, not even in letter case.
    if (directory ? now->second.name != item.name
                  : !MayBecome(rules, item.name, now->second.name)) {
      return ::testing::AssertionFailure() << where << " was renamed to " << now->second.name;
    }
  }
  // The reverse pass catches additions: a copy has an inode of its own, which the first pass would
  // not notice.
  for (const auto& [inode, item] : after) {
    if (before.count(inode) == 0) {
      return ::testing::AssertionFailure() << item.dir << "/" << item.name << " is new";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameEntries(const Inventory& expected, const Inventory& actual) {
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  bool same = true;
  auto describe = [](const Item& item) {
    std::ostringstream text;
    PrintTo(item, &text);
    return text.str();
  };
  for (const auto& [inode, item] : expected) {
    auto other = actual.find(inode);
    if (other == actual.end() || !(other->second == item)) {
      // Only the first difference switches to a failure; assigning again would discard the lines
      // already gathered.
      if (same) result = ::testing::AssertionFailure();
      same = false;
      result << "\n  " << describe(item) << " is now "
             << (other == actual.end() ? std::string("gone") : describe(other->second));
    }
  }
  // Changed entries were described above, so just the inodes absent from expected are left to
  // report.
  for (const auto& [inode, item] : actual) {
    if (expected.count(inode) == 0) {
      if (same) result = ::testing::AssertionFailure();
      same = false;
      result << "\n  " << describe(item) << " is new";
    }
  }
  return result;
}

}  // namespace lumwick::faults
