#pragma once

// Everything the run takes from the system: text services, the file system and the facts of
// the process, each its own interface, and a platform that is all three.
//
// The convention, for every platform and every call below:
// - Texts are byte strings in the ANSI code page (`code_page()`); paths are as the run builds
//   them, with "\" and "/" both separating components.
// - Nothing here throws for a failure of the system. A failed step comes back as a Windows
//   error code (`ErrorCode` names the ones the run tells apart; any other value is passed on
//   as it is, and 0 means success), or as a null result where the call says so. The run
//   turns codes into its own errors; the platform never chooses a message.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/word_hash.h"

namespace lumwick {

// The Windows error codes (GetLastError) that the run and its messages tell apart. A POSIX
// platform maps errno onto them; a code without a counterpart here never lands on one by
// accident.
enum ErrorCode : int {
  kErrorNone = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorNotEnoughMemory = 8,
  kErrorSharingViolation = 32,
  kErrorInvalidParameter = 87,
  kErrorBrokenPipe = 109,
  kErrorDiskFull = 112,
  kErrorAlreadyExists = 183,
  kErrorFilenameTooLong = 206,
  kErrorIoDevice = 1117,
  kErrorCantResolveFilename = 1921,
};

enum class EntryKind { kFile, kDirectory, kOther };

// How a name on disk became a name in the code page.
enum class NameForm {
  kExact,    // held without loss
  kLossy,    // with characters the code page lacks, substituted
  kRaw,      // not text the system could decode (POSIX: not UTF-8): its bytes as they stand
  kNotText,  // the same, and its bytes are no text in the code page either
};

// One entry of a listing. `name` is what the run sees (code page bytes, stored letter case);
// `key` belongs to the platform: it is how the entry is reached again, by its own listed name.
struct DirEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
  std::string key;
  // A symbolic link, or on Windows any reparse point (a junction too); `kind` is what it
  // points to.
  bool is_link = false;
  NameForm form = NameForm::kExact;
  // The name on disk where `name` cannot hold it (the code page lacks some of its
  // characters), for people to read: on POSIX the bytes on disk, on Windows UTF-8. Empty
  // where `name` is the name.
  std::string real_name;
};

struct ReadResult {
  std::size_t bytes = 0;  // 0 with error 0 is the end of the file
  int error = 0;
  bool waited = false;  // the bytes were not in memory: the read had to wait for the device
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual ReadResult Read(char* buffer, std::size_t size) = 0;
};

struct OpenResult {
  std::unique_ptr<InputFile> file;
  int error = 0;  // set when `file` is null
};

struct RenameResult {
  bool renamed = false;
  std::string reason;  // why not, in words (UTF-8), when not renamed
};

// Why a rename is not made when its new name is taken, in words (UTF-8).
inline constexpr char kReasonNameTaken[] = "an entry of that name already exists";
inline constexpr char kReasonNameTakenLetterCaseAside[] =
    "an entry of that name already exists (letter case aside)";
// Why a rename that changes only the letter case of a name is not made.
inline constexpr char kReasonLetterCaseKept[] = "the file system keeps the name's letter case";
// Why a symbolic link is not renamed where the system would rename what it points to.
inline constexpr char kReasonLinkItself[] =
    "the system cannot rename this symbolic link itself, only what it points to";
// Why an entry is not removed as an empty file.
inline constexpr char kReasonNotEmpty[] = "the entry is not an empty file";

// What tells a file's contents apart without reading them: where it lies (device and file
// number), its size, and its last modification and status change, to the nanosecond as the
// file system keeps them. A file whose identity is unchanged has not been written since,
// except within the clock tick the identity was taken in.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
};

class Directory;

// Where a directory lies, whatever path reaches it: its device and inode, or its volume's
// serial number and file index.
struct DirectoryIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const DirectoryIdentity&) const = default;
};

// What the system tells of a directory it has opened.
class DirectoryFacts {
 public:
  virtual ~DirectoryFacts() = default;
  // None when the system cannot tell.
  virtual std::optional<DirectoryIdentity> Identity() const = 0;
  // The path the system knows the directory by, links and junctions resolved, ending in a
  // separator, in the platform's own form (only for PathLiesIn); empty when the system cannot
  // say. It may cost system calls: asked only where it is needed.
  virtual std::string RealPath() const = 0;
  // Whether the real path `path` lies in the real path `directory` (both as RealPath gives
  // them, neither empty), their names compared as the file system compares them.
  virtual bool PathLiesIn(const std::string& path, const std::string& directory) const = 0;
  // The name of the file system the directory lies on, as the system names its kind
  // ("ext4", "tmpfs", "fuse", "vfat", "exfat" on Linux; "NTFS", "FAT32", "exFAT" on Windows;
  // under Wine, as Linux's mount table names the kind below the folder: "ext4", "fuseblk",
  // "fuse.fusefat"); empty when the system cannot say. It may cost system calls: asked only
  // where needed.
  virtual std::string FileSystemType() const { return {}; }
};

// Whether a subdirectory is to be listed, from what the system tells of it.
using SubdirectoryCheck = std::function<bool(const DirectoryFacts&)>;

// A subdirectory opened for listing, or why not.
struct SubdirectoryResult {
  std::unique_ptr<Directory> directory;
  // When `directory` is null: the error that kept it from being listed, or 0 when the check
  // said it is not to be listed.
  int error = 0;
};

// One open listing. Every operation on an entry reaches it through this directory and the
// entry's own listed name, never by a name search.
class Directory {
 public:
  virtual ~Directory() = default;
  // The next entry in the order the file system gives; false at the end, or when the
  // listing breaks off for any reason.
  virtual bool Next(DirEntry* entry) = 0;
  // What the system tells of this directory, taken when it was opened (its real path aside).
  virtual const DirectoryFacts& Facts() const = 0;
  // Opens the subdirectory an entry names and asks `check` whether to list it, before the
  // listing begins. A directory that wraps another hands on its inner directory's errors.
  virtual SubdirectoryResult EnterSubdirectory(const DirEntry& entry,
                                               const SubdirectoryCheck& check) = 0;
  // The subdirectory for listing, whatever the system tells of it; null when it cannot be
  // listed.
  std::unique_ptr<Directory> OpenSubdirectory(const DirEntry& entry) {
    return EnterSubdirectory(entry, [](const DirectoryFacts&) { return true; }).directory;
  }
  virtual OpenResult OpenFile(const DirEntry& entry) = 0;
  // Renames the entry within this directory to `target` (a name in the form of DirEntry::key),
  // never replacing an entry: a name the file system holds already refuses it (on Windows in
  // any letter case, as its file systems match names). Which other names count as taken is the
  // run's to decide before it asks. On success `entry` names the renamed entry.
  virtual RenameResult Rename(DirEntry* entry, const std::string& target) = 0;
  // Removes the entry's name where `second_name` is a second name of its file (see
  // IsSecondName), checked again now; otherwise refuses and changes nothing. On success
  // `entry` names the file under `second_name`.
  virtual RenameResult RemoveName(DirEntry* entry, const std::string& second_name) = 0;
  // Calls `name` with every name the directory holds on disk now ("." and ".." aside), as
  // keys; the walk's own listing goes on where it stands.
  virtual void ForEachName(const std::function<void(std::string_view key)>& name) = 0;
  // A byte string that is equal for two keys when the file system may take them for one name,
  // letter case aside (on POSIX, as Windows would): made from the names on disk, since two
  // names the code page cannot hold may look alike in it ("?.bms") and still be two names.
  virtual std::string NameFold(std::string_view key) const = 0;
  // HashOfBytes(NameFold(key)), which a directory may tell without making the fold.
  virtual std::size_t NameFoldHash(std::string_view key) const {
    return HashOfBytes(NameFold(key));
  }
  // Whether two keys of equal NameFold are one name to the file system, where the fold only
  // narrows the search.
  virtual bool SameName(const std::string& /*key*/, const std::string& /*other*/) const {
    return true;
  }
  // Whether `key` names the entry's own file under a second name (the same device and inode,
  // or volume and file index, a file of more than one name), which can go without losing the
  // file: what a rename made as a link and an unlink leaves when it is cut off between the
  // two. Never the entry's own name in other letter case, which may be the entry itself.
  virtual bool IsSecondName(const DirEntry& entry, const std::string& key) = 0;
  // The name `key` for people (as DirEntry::real_name) where the code page cannot hold it;
  // empty where it can.
  virtual std::string RealNameOf(const std::string& key) const = 0;
  // The name `key` as the run sees it (as DirEntry::name): code page text, with substitutes
  // for the characters the code page lacks, and bytes that are no text as they stand.
  virtual std::string TextOf(const std::string& key) const = 0;
  // Whether `key` names a regular file (not a link) of no bytes and one name, now: what a
  // rename that reserves its new name by creating it leaves when it is cut off before the
  // rename itself.
  virtual bool IsEmptyFile(const std::string& /*key*/) { return false; }
  // Removes the file `key` where it is such an empty file, checked again now; otherwise
  // refuses and changes nothing.
  virtual RenameResult RemoveEmptyFile(const std::string& /*key*/) {
    return {false, kReasonNotEmpty};
  }
  // Names in the form of DirEntry::key, which belongs to the platform:
  // The name for the code page text `text`, stored as a name of the form `form` is: kRaw and
  // kNotText keep its bytes as they stand.
  virtual std::string KeyFor(std::string_view text, NameForm form) const = 0;
  // The name lowercased, each character whose lowercase form has the same length.
  virtual std::string LowercaseKey(const std::string& key) const = 0;
  // Where the name's extension (from its last dot on) begins; its length when it has none.
  virtual std::size_t ExtensionAt(const std::string& key) const = 0;
  // The identity of the file an entry names (through a link, the file it points to); none
  // where it cannot be had cheaply, or the entry is no regular file. A directory that wraps
  // another hands it on by overriding this too.
  virtual std::optional<FileIdentity> IdentityOf(const DirEntry&) { return std::nullopt; }
};

// Forwards every call to another directory: the base of wrappers that change some of them.
// EnterSubdirectory is left to the wrapper, which wraps the subdirectories it hands out too.
class ForwardingDirectory : public Directory {
 public:
  explicit ForwardingDirectory(std::unique_ptr<Directory> inner) : inner_(std::move(inner)) {}
  bool Next(DirEntry* entry) override { return inner_->Next(entry); }
  const DirectoryFacts& Facts() const override { return inner_->Facts(); }
  OpenResult OpenFile(const DirEntry& entry) override { return inner_->OpenFile(entry); }
  RenameResult Rename(DirEntry* entry, const std::string& target) override {
    return inner_->Rename(entry, target);
  }
  RenameResult RemoveName(DirEntry* entry, const std::string& second_name) override {
    return inner_->RemoveName(entry, second_name);
  }
  void ForEachName(const std::function<void(std::string_view key)>& name) override {
    inner_->ForEachName(name);
  }
  std::string NameFold(std::string_view key) const override { return inner_->NameFold(key); }
  std::size_t NameFoldHash(std::string_view key) const override {
    return inner_->NameFoldHash(key);
  }
  bool SameName(const std::string& key, const std::string& other) const override {
    return inner_->SameName(key, other);
  }
  bool IsSecondName(const DirEntry& entry, const std::string& key) override {
    return inner_->IsSecondName(entry, key);
  }
  std::string RealNameOf(const std::string& key) const override { return inner_->RealNameOf(key); }
  std::string TextOf(const std::string& key) const override { return inner_->TextOf(key); }
  bool IsEmptyFile(const std::string& key) override { return inner_->IsEmptyFile(key); }
  RenameResult RemoveEmptyFile(const std::string& key) override {
    return inner_->RemoveEmptyFile(key);
  }
  std::string KeyFor(std::string_view text, NameForm form) const override {
    return inner_->KeyFor(text, form);
  }
  std::string LowercaseKey(const std::string& key) const override {
    return inner_->LowercaseKey(key);
  }
  std::size_t ExtensionAt(const std::string& key) const override {
    return inner_->ExtensionAt(key);
  }
  std::optional<FileIdentity> IdentityOf(const DirEntry& entry) override {
    return inner_->IdentityOf(entry);
  }

 protected:
  std::unique_ptr<Directory> inner_;
};

// Fetches into the system's cache what a walk is about to list and read, from any number of
// threads at once. It never changes anything and reports no failure: whatever goes wrong,
// the walk meets it itself when it gets there. Paths are in the fetcher's own form: its
// top, and what Join builds from it.
class CacheFetcher {
 public:
  // Called for each entry worth fetching: a directory (not reached through a link), or a
  // regular file. `name` is the name as stored on disk. Returning false ends the listing.
  using EntryVisitor = std::function<bool(std::string_view name, bool is_directory)>;

  virtual ~CacheFetcher() = default;
  virtual const std::string& top() const = 0;
  virtual std::string Join(const std::string& directory, std::string_view name) const = 0;
  virtual void List(const std::string& directory, const EntryVisitor& visit) = 0;
  // Reads the first `size` bytes (at most 4096) of each file that is a regular file. A
  // fetcher may send all of them to the device at once: many requests in one go cost it far
  // less than one at a time.
  virtual void FetchHeads(std::span<const std::string> files, std::size_t size) = 0;
  // Brings into memory what telling each file's identity takes (its inode), for charts whose
  // levels are known by identity and will not be read. Where the listings fetched hold the
  // identities already (Windows), there is nothing more to fetch.
  virtual void FetchIdentities(std::span<const std::string> /*files*/) {}
  // How many more descriptors (open files, listings, rings) the process may take now before
  // the system refuses it more; SIZE_MAX when it sets no such limit. A measurement, true for
  // the moment it is taken.
  virtual std::size_t FreeDescriptors() const = 0;
  // The most descriptors one thread that fetches holds at once: in a call, and between calls.
  virtual std::size_t DescriptorsPerThread() const = 0;
};

// When a walk starts fetching ahead: never, at its first read that had to wait for the
// device (a cold cache), or at once.
enum class ReadAheadStart { kNever, kWhenWaiting, kAtOnce };

struct FileBytes {
  std::string bytes;
  int error = 0;
};

// How texts are compared, converted and laid out: the code page and the user's locale.
//
// Threads: every call may be made from any number of threads at once, and answers each as it
// would answer one thread alone (a run on a worker thread while a window's thread draws). What
// an implementation keeps from call to call (a converter's state, a cache) it keeps per thread,
// per call or under a lock.
class TextServices {
 public:
  virtual ~TextServices() = default;
  virtual const CodePage& code_page() const = 0;
  // A lowercased copy of the same byte length, by the user's locale.
  virtual std::string Lowercase(std::string_view text) const = 0;
  // Appends Lowercase(text) to `lower`, whose memory a caller lowering many texts keeps.
  virtual void AppendLowercase(std::string_view text, std::string* lower) const {
    *lower += Lowercase(text);
  }
  // A byte string whose plain byte order is the list comparison: equal keys exactly when the
  // texts differ in letter case only, otherwise the locale's collation.
  virtual std::string CompareKey(std::string_view text) const = 0;
  // A byte string that is equal for two texts exactly when their CompareKeys are, and
  // cheaper to make: for lookups that need no collation order.
  virtual std::string FoldKey(std::string_view text) const { return CompareKey(text); }
  // Appends FoldKey(text) to `key`, whose memory a caller making many keys keeps.
  virtual void AppendFoldKey(std::string_view text, std::string* key) const {
    *key += FoldKey(text);
  }
  // Whether the FoldKey of a text is always the FoldKeys of two parts of it one after the
  // other, where it is cut between two characters (as a key of characters folded one by one
  // is, and a collation key is not).
  virtual bool FoldKeysJoin() const { return false; }
  virtual std::string FromUtf8(std::string_view utf8) const = 0;
  virtual std::string ToUtf8(std::string_view text) const = 0;
  // `text` read as text of the code page `code_page_id` (one of SupportedCodePages other than
  // 65001, whatever the run's own is), in UTF-16. A character that the code page would not
  // write back as the same bytes (bytes that are no character there, or the second of two
  // byte forms of one character) stands as U+DC00 plus each of its bytes, so that no byte is
  // lost; a lead byte and the byte after it are one character, as in Decode of names.
  virtual std::u16string DecodeExactly(int code_page_id, std::string_view text) const = 0;
  // The separator of the system's own paths ("/" or "\\"), for paths shown to people.
  virtual char PathSeparator() const = 0;
  // How lines end in a text file that the program makes anew: "\r\n" on Windows, "\n" else.
  virtual std::string_view TextLineEnd() const = 0;
};

// Files and directories. Paths as the run builds them: "\" and "/" both separate components.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool DirectoryExists(const std::string& path) = 0;
  // Exists and is not a directory.
  virtual bool FileTest(const std::string& path) = 0;
  virtual FileBytes ReadWholeFile(const std::string& path) = 0;
  virtual std::unique_ptr<Directory> OpenDirectory(const std::string& path) = 0;
  // Replaces the file's whole content so that a crash or a full disk leaves either the old
  // content or the new, never a mix. Returns 0 or an error code.
  virtual int WriteWholeFile(const std::string& path, std::string_view bytes) = 0;
  // A fetcher for the tree at `directory` (as the run passes it); null when the platform
  // has none or the directory cannot be found.
  virtual std::unique_ptr<CacheFetcher> OpenCacheFetcher(const std::string& /*directory*/) {
    return nullptr;
  }
  virtual ReadAheadStart read_ahead_start() const { return ReadAheadStart::kNever; }
};

// Where the running program and the user's own folders are.
class ProcessFacts {
 public:
  virtual ~ProcessFacts() = default;
  // The running program's full path, in the code page, never cut.
  virtual std::string ExecutablePath() const = 0;
  // The user's own settings folder (for a program installed in a system folder), made if
  // need be; empty where the platform has none.
  virtual std::string UserSettingsFolder() const { return {}; }
  // The user's own cache folder for this program, made if need be; empty where the platform
  // has none (then nothing is cached).
  virtual std::string UserCacheFolder() const { return {}; }
};

// All the run takes from the system. Code that needs one part alone takes that part.
class Platform : public TextServices, public FileSystem, public ProcessFacts {};

// Base (FileSystem, or a class derived from it) with every file system call forwarded to
// another file system.
template <class Base>
class FileSystemForwardedTo : public Base {
 public:
  bool DirectoryExists(const std::string& path) override { return files_.DirectoryExists(path); }
  bool FileTest(const std::string& path) override { return files_.FileTest(path); }
  FileBytes ReadWholeFile(const std::string& path) override { return files_.ReadWholeFile(path); }
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override {
    return files_.OpenDirectory(path);
  }
  int WriteWholeFile(const std::string& path, std::string_view bytes) override {
    return files_.WriteWholeFile(path, bytes);
  }
  std::unique_ptr<CacheFetcher> OpenCacheFetcher(const std::string& directory) override {
    return files_.OpenCacheFetcher(directory);
  }
  ReadAheadStart read_ahead_start() const override { return files_.read_ahead_start(); }

 protected:
  // `files` is only kept here, not called, so it may be a member of a class derived from this.
  explicit FileSystemForwardedTo(FileSystem& files) : files_(files) {}

  FileSystem& files_;
};

// Base (TextServices, or a class derived from it) with the text calls that every text service
// has (the code page, case, collation and UTF-8) forwarded to `Text`: another text service, or
// a platform's own text class with these members.
template <class Base, class Text>
class TextForwardedTo : public Base {
 public:
  const CodePage& code_page() const override { return text_source_.code_page(); }
  std::string Lowercase(std::string_view text) const override {
    return text_source_.Lowercase(text);
  }
  std::string CompareKey(std::string_view text) const override {
    return text_source_.CompareKey(text);
  }
  std::string FromUtf8(std::string_view utf8) const override { return text_source_.FromUtf8(utf8); }
  std::string ToUtf8(std::string_view text) const override { return text_source_.ToUtf8(text); }

 protected:
  // `text` is only kept here, not called, so it may be a member of a class derived from this;
  // `base_arguments` make the Base.
  template <class... BaseArguments>
  explicit TextForwardedTo(const Text& text, BaseArguments&&... base_arguments)
      : Base(std::forward<BaseArguments>(base_arguments)...), text_source_(text) {}

 private:
  const Text& text_source_;
};

// Forwards every call to another file system: the base of wrappers that change some of them.
class ForwardingFileSystem : public FileSystemForwardedTo<FileSystem> {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : FileSystemForwardedTo(inner), inner_(inner) {}

 protected:
  FileSystem& inner_;
};

// Another platform's text services and process facts, with its file system or one that wraps
// it: the base of wrappers that change single calls.
class ForwardingPlatform : public TextForwardedTo<FileSystemForwardedTo<Platform>, TextServices> {
 public:
  explicit ForwardingPlatform(Platform& inner) : ForwardingPlatform(inner, inner) {}
  ForwardingPlatform(Platform& inner, FileSystem& files)
      : TextForwardedTo(inner, files), inner_(inner) {}

  void AppendLowercase(std::string_view text, std::string* lower) const override {
    inner_.AppendLowercase(text, lower);
  }
  std::string FoldKey(std::string_view text) const override { return inner_.FoldKey(text); }
  void AppendFoldKey(std::string_view text, std::string* key) const override {
    inner_.AppendFoldKey(text, key);
  }
  bool FoldKeysJoin() const override { return inner_.FoldKeysJoin(); }
  std::u16string DecodeExactly(int code_page_id, std::string_view text) const override {
    return inner_.DecodeExactly(code_page_id, text);
  }
  char PathSeparator() const override { return inner_.PathSeparator(); }
  std::string_view TextLineEnd() const override { return inner_.TextLineEnd(); }

  std::string ExecutablePath() const override { return inner_.ExecutablePath(); }
  std::string UserSettingsFolder() const override { return inner_.UserSettingsFolder(); }
  std::string UserCacheFolder() const override { return inner_.UserCacheFolder(); }

 protected:
  Platform& inner_;
};

}  // namespace lumwick
