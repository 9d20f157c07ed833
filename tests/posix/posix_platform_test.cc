#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/posix/cache_fetcher.h"
#include "platform/posix/head_reads.h"
#include "platform/posix/posix_directory.h"
#include "run/errors.h"
#include "run/name_index.h"
#include "run/rename_entry.h"
#include "run/rename_target.h"
#include "support/listing.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick::posix {
namespace {

using lumwick::testing::ExecutableAt;
using lumwick::testing::ListEntries;
using lumwick::testing::TempTree;

// The lowercased file name of this test's program, as the settings file is named after it.
std::string ProgramName() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string name = n > 0 ? std::string(path, n) : std::string();
  name = name.substr(name.rfind('/') + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.substr(0, name.find('.'));
}

// The exit code of `body` run in a child process that holds only the standard descriptors,
// with both its limits of open files set to `limit`; -1 when the child did not exit.
int InChild(rlim_t limit, const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    close_range(3, ~0u, 0);
    struct rlimit files = {limit, limit};
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(77);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class PosixPlatformTest : public ::testing::Test {
 protected:
  // A file of the tree's top directory, opened as the walk opens it: by its listed entry.
  std::unique_ptr<InputFile> OpenListed(const std::string& name) {
    auto directory = platform_.OpenDirectory(tree_.root());
    if (!directory) return nullptr;
    auto entries = ListEntries(*directory);
    return directory->OpenFile(entries[name]).file;
  }

  TempTree tree_;
  PosixPlatform platform_{65001, ""};
};

TEST_F(PosixPlatformTest, FileTestFollowsALink) {
  tree_.Write("g/clear.dat", "");
  tree_.MakeDir("h");
  tree_.Symlink("../g/clear.dat", "linked/clear.dat");
  tree_.Symlink("../h", "dir/clear.dat");
  tree_.Symlink("gone", "dangling/clear.dat");
  EXPECT_TRUE(platform_.FileTest(tree_.Path("linked/clear.dat")));
  EXPECT_FALSE(platform_.FileTest(tree_.Path("dir/clear.dat")));
  EXPECT_FALSE(platform_.FileTest(tree_.Path("dangling/clear.dat")));
}

TEST_F(PosixPlatformTest, AWholeFileReadOfAFifoIsRefusedWithoutHanging) {
  ASSERT_EQ(mkfifo(tree_.Path("fifo").c_str(), 0644), 0);
  EXPECT_EQ(platform_.ReadWholeFile(tree_.Path("fifo")).error, 5);
}

TEST_F(PosixPlatformTest, ListingTellsFilesFromDirectoriesAndLinks) {
  tree_.Write("g/chart.bms", "x");
  tree_.MakeDir("g/sub");
  tree_.Symlink("sub", "g/link");
  tree_.Symlink("gone", "g/dangling.bms");
  ASSERT_EQ(mkfifo(tree_.Path("g/pipe.bms").c_str(), 0644), 0);
  tree_.Write("g/back\\slash.bms", "y");
  auto directory = platform_.OpenDirectory(tree_.Path("g"));
  ASSERT_TRUE(directory);
  auto entries = ListEntries(*directory);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries["chart.bms"].kind, EntryKind::kFile);
  EXPECT_EQ(entries["sub"].kind, EntryKind::kDirectory);
  EXPECT_EQ(entries["link"].kind, EntryKind::kDirectory);
  EXPECT_EQ(entries["dangling.bms"].kind, EntryKind::kOther);
  EXPECT_EQ(entries["pipe.bms"].kind, EntryKind::kOther);
  EXPECT_EQ(entries["back\\slash.bms"].kind, EntryKind::kFile);
  // An entry is reached by its own name, even one holding a backslash.
  OpenResult open = directory->OpenFile(entries["back\\slash.bms"]);
  ASSERT_TRUE(open.file);
  char byte = 0;
  EXPECT_EQ(open.file->Read(&byte, 1).bytes, 1u);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(directory->OpenFile(entries["pipe.bms"]).error, 5);  // never blocks
  EXPECT_EQ(directory->OpenFile(entries["dangling.bms"]).error, 2);
}

TEST_F(PosixPlatformTest, CacheFetcherListsOnlyDirectoriesAndRegularFilesAndFollowsNoLink) {
  tree_.Write("G/chart.bms", "x");
  tree_.MakeDir("G/sub");
  tree_.Symlink("sub", "G/link");
  tree_.Symlink("chart.bms", "G/linked.bms");
  ASSERT_EQ(mkfifo(tree_.Path("G/pipe.bms").c_str(), 0644), 0);
  // Found as the walk finds its top: without regard to letter case.
  std::unique_ptr<CacheFetcher> fetcher = platform_.OpenCacheFetcher(tree_.Path("g"));
  ASSERT_TRUE(fetcher);
  EXPECT_EQ(fetcher->top(), tree_.Path("G"));
  std::map<std::string, bool> seen;
  fetcher->List(fetcher->top(), [&](std::string_view name, bool is_directory) {
    seen[std::string(name)] = is_directory;
    return true;
  });
  EXPECT_EQ(seen, (std::map<std::string, bool>{{"chart.bms", false}, {"sub", true}}));
}

TEST_F(PosixPlatformTest, CacheFetcherNeverTakesBytesFromAFifo) {
  // A FIFO put where a chart was listed: the fetch returns at once and leaves its bytes.
  std::string pipe = tree_.Path("pipe.bms");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "abc", 3), 3);
  std::unique_ptr<CacheFetcher> fetcher = platform_.OpenCacheFetcher(tree_.root());
  ASSERT_TRUE(fetcher);
  const std::string files[] = {pipe, tree_.Path("missing.bms")};  // no failure to tell
  fetcher->FetchHeads(files, 4096);
  char bytes[4] = {};
  EXPECT_EQ(read(fd, bytes, sizeof bytes), 3);
  EXPECT_EQ(std::string(bytes, 3), "abc");
  close(fd);
}

TEST_F(PosixPlatformTest, AFirstReadTellsWhetherItWaitedForTheDevice) {
  tree_.Write("cached.bms", std::string(10000, 'x'));
  std::unique_ptr<InputFile> file = OpenListed("cached.bms");
  ASSERT_TRUE(file);
  // Just written, so in memory: every block comes without waiting, in order.
  char buffer[4096];
  std::size_t total = 0;
  for (;;) {
    ReadResult read = file->Read(buffer, sizeof buffer);
    ASSERT_EQ(read.error, 0);
    EXPECT_FALSE(read.waited);
    if (read.bytes == 0) break;
    total += read.bytes;
  }
  EXPECT_EQ(total, 10000u);
}

// Whether the first page of a file is in the page cache.
bool FirstPageInMemory(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, page, PROT_READ, MAP_SHARED, fd, 0);
  unsigned char resident = 0;
  bool in_memory = map != MAP_FAILED && mincore(map, page, &resident) == 0 && (resident & 1) != 0;
  if (map != MAP_FAILED) munmap(map, page);
  close(fd);
  return in_memory;
}

// Drops a file's pages from the page cache, as a reboot would; false where the file system
// keeps them (tmpfs holds files only in memory).
bool EvictFromCache(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
  return !FirstPageInMemory(path);
}

// The page cache is the machine's: on a busy one, the kernel may bring back or drop a page
// between the eviction and the read. A round that meets that is taken again, up to three
// times; what a round saw is told when none matched.
TEST_F(PosixPlatformTest, AChartAfterARefusedReadTellsWhetherItsBytesWereInMemory) {
  // In the order of a walk: only a chart that follows a refused first read asks the page
  // cache, before reading, so that its own read has set nothing going yet.
  const struct {
    const char* name;
    bool waited;
  } reads[] = {
      {"a.bms", false},  // not in memory, but nothing before it was refused: not asked
      {"b.bms", false},  // asked after a's refusal: in memory
      {"c.bms", false},  // not in memory; b was read at once, so not asked
      {"d.bms", true},   // asked after c's refusal: not in memory
  };
  std::string seen;
  for (int round = 0; round < 3; ++round) {
    const std::string folder = "round" + std::to_string(round);
    for (const auto& read : reads) tree_.Write(folder + "/" + read.name, std::string(10000, 'x'));
    for (const char* name : {"a.bms", "c.bms", "d.bms"}) {
      if (!EvictFromCache(tree_.Path(folder + "/" + name))) {
        GTEST_SKIP() << "this file system keeps the pages of " << tree_.root() << " in memory";
      }
    }
    auto directory = platform_.OpenDirectory(tree_.Path(folder));
    ASSERT_TRUE(directory);
    auto entries = ListEntries(*directory);
    seen.clear();
    for (const auto& read : reads) {
      std::unique_ptr<InputFile> file = directory->OpenFile(entries[read.name]).file;
      ASSERT_TRUE(file);
      char buffer[4096];
      ReadResult first = file->Read(buffer, sizeof buffer);
      ASSERT_EQ(first.error, 0);
      ASSERT_EQ(first.bytes, sizeof buffer);
      // Only the first read asks.
      ASSERT_FALSE(file->Read(buffer, sizeof buffer).waited) << read.name;
      if (first.waited != read.waited) {
        seen += std::string(read.name) + (first.waited ? " waited; " : " did not wait; ");
      }
    }
    if (seen.empty()) break;
  }
  EXPECT_EQ(seen, "");
}

TEST_F(PosixPlatformTest, FetchedChartHeadsAreInMemoryReadTogetherOrOneByOne) {
  // More charts than one call holds open at once, so that a batch is read in parts.
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i) {
    files.push_back(tree_.Path("c" + std::to_string(i) + ".bms"));
    tree_.Write("c" + std::to_string(i) + ".bms", std::string(10000, 'x'));
  }
  ASSERT_EQ(mkfifo(tree_.Path("pipe.bms").c_str(), 0644), 0);
  tree_.MakeDir("sub.bms");
  files.insert(files.begin() + 3, tree_.Path("pipe.bms"));  // opened without blocking, not read
  files.insert(files.begin() + 7, tree_.Path("sub.bms"));
  files.insert(files.begin() + 9, tree_.Path("gone.bms"));
  for (HeadReadWay way : {HeadReadWay::kTogether, HeadReadWay::kOneByOne}) {
    for (const std::string& file : files) {
      if (file.ends_with("/c0.bms") || file.ends_with("/c19.bms") || file.ends_with("/c7.bms")) {
        if (!EvictFromCache(file)) GTEST_SKIP() << tree_.root() << " keeps its pages in memory";
      }
    }
    MakeCacheFetcher(tree_.root(), way)->FetchHeads(files, 4096);
    for (const char* name : {"c0.bms", "c7.bms", "c19.bms"}) {
      EXPECT_TRUE(FirstPageInMemory(tree_.Path(name))) << name << " " << static_cast<int>(way);
    }
  }
}

TEST(HeadReadsTest, ABatchGoesTogetherWhereTheKernelAllowsItAndOneByOneOtherwise) {
  HeadReads together(HeadReadWay::kTogether, 4);
  if (!together.together()) GTEST_SKIP() << "io_uring is not allowed here";
  EXPECT_FALSE(HeadReads(HeadReadWay::kOneByOne, 4).together());
  EXPECT_FALSE(HeadReads(HeadReadWay::kTogether, 0).together());
  TempTree tree;
  std::vector<int> files;
  for (int i = 0; i < 6; ++i) {
    std::string name = "h" + std::to_string(i);
    tree.Write(name, std::string(5000, 'y'));
    if (!EvictFromCache(tree.Path(name))) GTEST_SKIP() << tree.root() << " keeps its pages";
    files.push_back(open(tree.Path(name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(files.back(), 0);
  }
  // Four fill the ring; then a batch with a file closed in between: its read fails, and
  // nothing else, and the ring stays in use.
  together.Read(std::span(files).first(4), 4096);
  close(files[4]);
  together.Read(std::span(files).subspan(3), 4096);
  EXPECT_TRUE(together.together());
  for (int i = 0; i < 6; ++i) {
    if (i == 4) continue;
    EXPECT_TRUE(FirstPageInMemory(tree.Path("h" + std::to_string(i)))) << i;
    close(files[i]);
  }
}

// Names are one name, letter case aside, exactly when their simple case foldings are, and
// a plain ASCII name's fold is the same whichever way it is made; so is the hash of a fold.
TEST_F(PosixPlatformTest, NamesFoldAsOneExactlyWhenTheyDifferInLetterCaseOnly) {
  tree_.MakeDir("g");
  auto directory = platform_.OpenDirectory(tree_.Path("g"));
  ASSERT_TRUE(directory);
  const struct {
    const char *name, *other;
    bool one;
  } cases[] = {
      {"Song.BMS", "song.bms", true},     {"\u212A.bms", "K.BMS", true},  // the Kelvin sign
      {"\u00C9.bms", "\u00E9.BMS", true}, {"\u00E9.bms", "e.bms", false},
      {"\uFF41.bms", "\uFF21.BMS", true}, {"\uFF41.bms", "a.bms", false},   // width is no case
      {"song.bms", "song.bms ", false},   {"\xE9.bms", "\xC9.bms", false},  // bytes no UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(directory->NameFold(c.name) == directory->NameFold(c.other), c.one)
        << c.name << " " << c.other;
  }
  // Folds, as bytes: each folded UTF-16 unit in the bytes UTF-8 gives it, a character beyond
  // the Basic Multilingual Plane as its two surrogates, a byte of no UTF-8 as a lone one.
  const struct {
    const char *name, *fold;
  } folds[] = {
      {"Song.BMS", "song.bms"},
      {"\u8868\u984C\u66F2 [\u00C9X].BMS", "\u8868\u984C\u66F2 [\u00E9x].bms"},
      {"\u023A.BMS", "\u2C65.bms"},  // two bytes folded to three
      {"\u212A.bms", "k.bms"},
      {"\U00010400.BMS", "\xED\xA0\x81\xED\xB0\xA8.bms"},  // folded to U+10428
      {"\xE9.BMS", "\xED\xB3\xA9.bms"},
      {"\xED\xA0\x80.bms", "\xED\xB3\xAD\xED\xB2\xA0\xED\xB2\x80.bms"},
  };
  for (const auto& f : folds) EXPECT_EQ(directory->NameFold(f.name), f.fold) << f.name;
  const std::string long_name = "A Long Song Name With Capitals, " + std::string(300, 'Z');
  const std::string long_japanese = long_name + "\u8868";
  const std::string names[] = {"",
                               "\u8868\u984C\u66F2 [\u00C9X].BMS",
                               "\u023A.BMS",
                               "\U00010400.BMS",
                               "\xED\xA0\x80.bms",
                               long_japanese.substr(long_japanese.size() - 255),
                               long_japanese,
                               "Song.BMS",
                               "Track_15449.BMS",
                               "Track_15449.B\u00C9",
                               "ABCDEFGHI",
                               "\u212A.bms",
                               "SONGS OF THE YEAR [Another].BMS",
                               "SONGS OF THE YEAR [\u00C9].BMS",
                               "\xE9.bms",
                               long_name.substr(0, 255),
                               long_name.substr(0, 256),
                               long_name.substr(0, 257),
                               long_name};
  for (const std::string& name : names) {
    EXPECT_EQ(directory->NameFoldHash(name), HashOfBytes(directory->NameFold(name))) << name;
  }
}

TEST_F(PosixPlatformTest, ARestoreTakesANameHeldOnlyInOtherLetterCase) {
  tree_.Write("g/a.$$$", "hidden");
  tree_.Write("g/A.BMS", "twin");
  auto directory = platform_.OpenDirectory(tree_.Path("g"));
  NameIndex names;
  DirEntry hidden = ListEntries(*directory)["a.$$$"];
  EXPECT_FALSE(RenameEntry(*directory, names, &hidden, "a.bms", NameClash::kAnyLetterCase).renamed);
  EXPECT_TRUE(RenameEntry(*directory, names, &hidden, "a.bms", NameClash::kExactName).renamed);
  EXPECT_EQ(tree_.Read("g/a.bms"), "hidden");
  EXPECT_EQ(tree_.Read("g/A.BMS"), "twin");
}

// Whether another entry holds a restore's name in any letter case, told by the index's filter
// of fold hashes before it reads the names (as a walk asks of each hidden chart), is what the
// holders say: twins in other letter case, by characters that fold to ASCII letters, by
// letters beyond ASCII, the very name; and none where no twin stands. In a small directory
// and in one of many listing blocks, whose filter is crowded, asked before and after the
// index has read the names.
TEST_F(PosixPlatformTest, ANameHeldByNoOtherEntryIsToldAsTheHoldersTellIt) {
  const std::vector<std::pair<std::string, std::string>> twins = {{"a", "A.BMS"},
                                                                  {"k", "\u212A.bms"},
                                                                  {"s", "\u017F.BMS"},
                                                                  {"\u00E9", "\u00C9.bms"},
                                                                  {"d", "d.bms"},
                                                                  {"c", "c.bms.txt"},
                                                                  {"b", ""}};
  for (const int extra : {0, 3000}) {
    SCOPED_TRACE(extra);
    const std::string folder = "g" + std::to_string(extra);
    std::map<std::string, bool> held;  // by the hidden chart's stem: whether a twin holds it
    for (const auto& [stem, twin] : twins) {
      tree_.Write(folder + "/" + stem + ".$$$", "hidden");
      if (!twin.empty()) tree_.Write(folder + "/" + twin, "twin");
      held[stem] = !twin.empty() && twin != "c.bms.txt";
    }
    for (int i = 0; i < extra; ++i) {
      const std::string stem = "n" + std::to_string(i);
      tree_.Write(folder + "/" + stem + ".$$$", "hidden");
      if (i % 7 == 0) tree_.Write(folder + "/" + "N" + std::to_string(i) + ".bms", "twin");
      held[stem] = i % 7 == 0;
    }
    auto directory = platform_.OpenDirectory(tree_.Path(folder));
    auto entries = ListEntries(*directory);
    NameIndex filtered, read;
    for (const auto& [stem, holds] : held) {
      SCOPED_TRACE(stem);
      const DirEntry& hidden = entries[stem + ".$$$"];
      const std::string target = RenameTarget(*directory, hidden, stem + ".bms");
      EXPECT_EQ(read.HoldersOf(*directory, hidden, target).letter_case_aside.empty(), !holds);
      EXPECT_EQ(filtered.NoOtherHolds(*directory, hidden, target), !holds);
      EXPECT_EQ(read.NoOtherHolds(*directory, hidden, target), !holds);
    }
  }
}

TEST_F(PosixPlatformTest, AnotherFileOrAnotherLinkHoldingTheNameIsNoSecondName) {
  tree_.Write("g/copy.bms", "chart");
  tree_.Write("g/copy.$$$", "chart");  // the same bytes, another file
  tree_.Write("data.txt", "data");
  tree_.Symlink("../data.txt", "g/l.bms");
  tree_.Symlink("../data.txt", "g/l.$$$");  // another link to the same file
  tree_.Write("g/kept.bms", "kept");
  tree_.MakeDir("elsewhere");
  // A file of two names whose second lies in another directory: the rename's own name,
  // in any letter case, is never taken for a second name.
  ASSERT_EQ(link(tree_.Path("g/kept.bms").c_str(), tree_.Path("elsewhere/kept.bms").c_str()), 0);
  const auto before = tree_.Snapshot();
  auto directory = platform_.OpenDirectory(tree_.Path("g"));
  NameIndex names;
  auto entries = ListEntries(*directory);
  for (NameClash clash : {NameClash::kAnyLetterCase, NameClash::kExactName}) {
    DirEntry copy = entries["copy.bms"];
    EXPECT_FALSE(RenameEntry(*directory, names, &copy, "copy.$$$", clash).renamed);
    DirEntry l = entries["l.bms"];
    EXPECT_FALSE(RenameEntry(*directory, names, &l, "l.$$$", clash).renamed);
    DirEntry kept = entries["kept.bms"];
    EXPECT_FALSE(RenameEntry(*directory, names, &kept, "kept.bms", clash).renamed);
  }
  // Its own name in other letter case is no other entry's: a plain rename, the file and its
  // other name kept.
  DirEntry kept = entries["kept.bms"];
  EXPECT_TRUE(RenameEntry(*directory, names, &kept, "KEPT.BMS", NameClash::kAnyLetterCase).renamed);
  auto after = before;
  after.erase("g/kept.bms");
  after["g/KEPT.BMS"] = "kept";
  EXPECT_EQ(tree_.Snapshot(), after);
  struct stat moved, other;
  ASSERT_EQ(stat(tree_.Path("g/KEPT.BMS").c_str(), &moved), 0);
  ASSERT_EQ(stat(tree_.Path("elsewhere/kept.bms").c_str(), &other), 0);
  EXPECT_EQ(moved.st_ino, other.st_ino);
}

// The way a rename is made where the file system has no rename that never replaces.
TEST_F(PosixPlatformTest, ARenameByLinkMovesTheNameAndNeverReplaces) {
  tree_.Write("g/a.bms", "a");
  tree_.Write("g/b.bms", "b");
  tree_.Write("g/b.$$$", "B");
  int fd = open(tree_.Path("g").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(RenameByLink(fd, "a.bms", "a.$$$"), 0);
  EXPECT_EQ(RenameByLink(fd, "b.bms", "b.$$$"), EEXIST);
  EXPECT_EQ(RenameByLink(fd, "none.bms", "none.$$$"), ENOENT);
  close(fd);
  EXPECT_EQ(tree_.Snapshot(),
            (std::map<std::string, std::string>{
                {"g", "<dir>"}, {"g/a.$$$", "a"}, {"g/b.bms", "b"}, {"g/b.$$$", "B"}}));
  struct stat st;
  ASSERT_EQ(stat(tree_.Path("g/a.$$$").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
}

// The way a rename is made where the file system has neither: the new name reserved first.
TEST_F(PosixPlatformTest, ARenameByReservationMovesTheNameAndNeverReplaces) {
  tree_.Write("g/a.bms", "a");
  tree_.Write("g/b.bms", "b");
  tree_.Write("g/b.$$$", "B");
  tree_.Write("g/c.bms", "c");
  tree_.Write("g/C.BMS", "C");  // a twin in other letter case, on a file system that keeps both
  tree_.Write("g/d.bms", "d");
  int fd = open(tree_.Path("g").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(RenameByReservation(fd, "a.bms", "a.$$$", false), 0);
  EXPECT_EQ(RenameByReservation(fd, "b.bms", "b.$$$", false), EEXIST);
  // A rename that fails takes its reservation away again.
  EXPECT_EQ(RenameByReservation(fd, "none.bms", "none.$$$", false), ENOENT);
  // A case-only rename whose new name the directory lists is a twin's: refused.
  EXPECT_EQ(RenameByReservation(fd, "c.bms", "C.BMS", true), EEXIST);
  EXPECT_EQ(RenameByReservation(fd, "d.bms", "D.BMS", true), 0);
  close(fd);
  EXPECT_EQ(tree_.Snapshot(), (std::map<std::string, std::string>{{"g", "<dir>"},
                                                                  {"g/a.$$$", "a"},
                                                                  {"g/b.bms", "b"},
                                                                  {"g/b.$$$", "B"},
                                                                  {"g/c.bms", "c"},
                                                                  {"g/C.BMS", "C"},
                                                                  {"g/D.BMS", "d"}}));
}

// What a rename cut off after its reservation leaves can be told and removed: an empty
// regular file of one name, and nothing else.
TEST_F(PosixPlatformTest, OnlyAnEmptyFileOfOneNameIsRemovedAsAnEmptyFile) {
  tree_.Write("g/empty.$$$", "");
  tree_.Write("g/chart.bms", "x");
  tree_.Write("g/linked.bms", "");
  ASSERT_EQ(link(tree_.Path("g/linked.bms").c_str(), tree_.Path("g/linked.$$$").c_str()), 0);
  tree_.MakeDir("g/sub");
  tree_.Symlink(tree_.Path("g/empty.$$$"), "g/link.bms");
  ASSERT_EQ(mkfifo(tree_.Path("g/fifo.bms").c_str(), 0600), 0);
  std::unique_ptr<Directory> directory = platform_.OpenDirectory(tree_.Path("g"));
  ASSERT_TRUE(directory);
  EXPECT_FALSE(directory->Facts().FileSystemType().empty());
  EXPECT_TRUE(directory->IsEmptyFile("empty.$$$"));
  for (const char* other : {"chart.bms", "linked.bms", "sub", "link.bms", "fifo.bms", "none"}) {
    EXPECT_FALSE(directory->IsEmptyFile(other)) << other;
    EXPECT_FALSE(directory->RemoveEmptyFile(other).renamed) << other;
    struct stat st;
    EXPECT_EQ(lstat(tree_.Path(std::string("g/") + other).c_str(), &st) == 0,
              std::string(other) != "none")
        << other;
  }
  EXPECT_TRUE(directory->RemoveEmptyFile("empty.$$$").renamed);
  EXPECT_FALSE(tree_.Exists("g/empty.$$$"));
}

TEST_F(PosixPlatformTest, ANameThatIsNoTextInTheCodePageKeepsEveryByteButItsExtension) {
  // "アイウ.BMS" in Shift-JIS, under UTF-8: lowercasing would take the second bytes 41 43 45
  // for letters and make "ヂツテ" of it for good.
  const std::string stem = "\x83\x41\x83\x43\x83\x45";
  tree_.Write("g/" + stem + ".BMS", "raw");
  auto directory = platform_.OpenDirectory(tree_.Path("g"));
  NameIndex names;
  DirEntry entry = ListEntries(*directory)[stem + ".BMS"];
  ASSERT_TRUE(RenameEntry(*directory, names, &entry,
                          RenameTarget(*directory, entry,
                                       platform_.Lowercase(entry.name.substr(0, 6)) + ".$$$"),
                          NameClash::kAnyLetterCase)
                  .renamed);
  EXPECT_EQ(tree_.Read("g/" + stem + ".$$$"), "raw");
  ASSERT_TRUE(RenameEntry(*directory, names, &entry,
                          RenameTarget(*directory, entry, "whatever.bms"), NameClash::kExactName)
                  .renamed);
  EXPECT_EQ(tree_.Read("g/" + stem + ".bms"), "raw");
  EXPECT_EQ(tree_.Snapshot().size(), 2u);
}

// What the system tells of a subdirectory before it is listed: which directory it is and its
// real path, the same whichever way it is reached.
TEST_F(PosixPlatformTest, ASubdirectoryIsKnownByItsIdentityAndRealPath) {
  tree_.MakeDir("g/a");
  tree_.MakeDir("out");
  tree_.Symlink("a", "g/link");
  tree_.Symlink("../out", "g/outside");
  auto g = platform_.OpenDirectory(tree_.Path("g"));
  ASSERT_TRUE(g);
  const std::string top = g->Facts().RealPath();
  auto entries = ListEntries(*g);
  struct Case {
    const char* name;
    const char* real;  // the directory it is, below the tree
    bool inside;
  };
  for (const Case& c :
       {Case{"a", "g/a", true}, Case{"link", "g/a", true}, Case{"outside", "out", false}}) {
    struct stat st;
    ASSERT_EQ(stat(tree_.Path(c.real).c_str(), &st), 0);
    char* real = realpath(tree_.Path(c.real).c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string expected_path = std::string(real) + "/";
    free(real);
    bool asked = false;
    SubdirectoryResult sub =
        g->EnterSubdirectory(entries[c.name], [&](const DirectoryFacts& facts) {
          asked = true;
          EXPECT_EQ(facts.Identity(), (DirectoryIdentity{st.st_dev, st.st_ino})) << c.name;
          EXPECT_EQ(facts.RealPath(), expected_path) << c.name;
          EXPECT_EQ(facts.PathLiesIn(facts.RealPath(), top), c.inside) << c.name;
          return true;
        });
    EXPECT_TRUE(asked) << c.name;
    ASSERT_TRUE(sub.directory) << c.name;
    EXPECT_EQ(sub.directory->Facts().Identity(), (DirectoryIdentity{st.st_dev, st.st_ino}));
  }
}

// A subdirectory that cannot be opened for want of descriptors says so; one that is not to
// be listed says nothing.
TEST_F(PosixPlatformTest, ASubdirectoryTellsWhyItCannotBeListed) {
  tree_.MakeDir("g/a");
  tree_.Symlink("..", "g/a/up");
  EXPECT_EQ(InChild(24,
                    [&] {
                      auto g = platform_.OpenDirectory(tree_.Path("g"));
                      if (!g) return 1;
                      const DirEntry entry = ListEntries(*g)["a"];
                      auto yes = [](const DirectoryFacts&) { return true; };
                      auto no = [](const DirectoryFacts&) { return false; };
                      SubdirectoryResult a = g->EnterSubdirectory(entry, yes);
                      if (!a.directory || a.error != 0) return 2;
                      SubdirectoryResult up =
                          a.directory->EnterSubdirectory(ListEntries(*a.directory)["up"], no);
                      if (up.directory || up.error != 0) return 3;  // not to be listed
                      std::vector<int> taken;
                      for (int fd; (fd = open("/", O_RDONLY | O_CLOEXEC)) >= 0;)
                        taken.push_back(fd);
                      SubdirectoryResult full = g->EnterSubdirectory(entry, yes);
                      if (full.directory || full.error != kErrorTooManyOpenFiles) return 4;
                      for (int fd : taken) close(fd);
                      return 0;
                    }),
            0);
}

// What a process may still open: its soft limit less the descriptors below it that are in
// use.
TEST(FreeDescriptorsTest, AreTheSoftLimitLessThoseInUseBelowIt) {
  EXPECT_EQ(InChild(40,
                    [] {
                      if (FreeDescriptors() != 37) return 1;  // the standard three in use
                      std::vector<int> taken;
                      for (int i = 0; i < 5; ++i) taken.push_back(open("/", O_RDONLY | O_CLOEXEC));
                      if (FreeDescriptors() != 32) return 2;
                      for (int fd; (fd = open("/", O_RDONLY | O_CLOEXEC)) >= 0;)
                        taken.push_back(fd);
                      if (FreeDescriptors() != 0) return 3;
                      close(taken.back());
                      taken.pop_back();
                      if (FreeDescriptors() != 1) return 4;
                      close(taken.back());
                      taken.pop_back();
                      if (FreeDescriptors() != 2) return 5;
                      // Below a lower soft limit, the descriptors above it take no place.
                      struct rlimit lower = {30, 40};
                      if (setrlimit(RLIMIT_NOFILE, &lower) != 0) return 6;
                      if (FreeDescriptors() != 0) return 7;
                      for (int fd : taken) {
                        if (fd < 30) close(fd);
                      }
                      if (FreeDescriptors() != 27) return 8;
                      return 0;
                    }),
            0);
}

TEST(PosixPlatformShiftJisTest, NamesAreShownInTheCodePageAndRenamedBackInUtf8) {
  TempTree tree;
  PosixPlatform cp932(932, "ja_JP");
  tree.Write("g/曲.BMS", "utf8");
  tree.Write("g/\x89\xB9.BMS", "raw");  // "音.BMS" from a pack unpacked with Shift-JIS names
  tree.Write("g/한.BMS", "lossy");
  auto directory = cp932.OpenDirectory(tree.Path("g"));
  NameIndex names;
  ASSERT_TRUE(directory);
  DirEntry entry;
  std::map<std::string, DirEntry> entries;
  while (directory->Next(&entry)) entries[entry.key] = entry;
  EXPECT_EQ(entries["曲.BMS"].name, "\x8B\xC8.BMS");
  EXPECT_EQ(entries["\x89\xB9.BMS"].name, "\x89\xB9.BMS");
  for (auto& [key, found] : entries) {
    if (key == "." || key == "..") continue;
    std::string lowered = cp932.Lowercase(found.name);
    ASSERT_TRUE(
        RenameEntry(*directory, names, &found,
                    RenameTarget(*directory, found, lowered.substr(0, lowered.size() - 4) + ".$$$"),
                    NameClash::kAnyLetterCase)
            .renamed)
        << key;
  }
  EXPECT_EQ(tree.Read("g/曲.$$$"), "utf8");
  EXPECT_EQ(tree.Read("g/\x89\xB9.$$$"), "raw");
  EXPECT_EQ(tree.Read("g/한.$$$"), "lossy");  // never a name with substitution characters
  EXPECT_EQ(tree.Snapshot().size(), 4u);
}

TEST(PosixPlatformShiftJisTest, ANameIsTakenWhateverFormItIsStoredIn) {
  // "Ａ.$$$" stored as raw Shift-JIS holds the name that "ａ.BMS" in UTF-8 would get.
  TempTree tree;
  PosixPlatform cp932(932, "ja_JP");
  tree.Write("g/\x82\x60.$$$", "raw");
  tree.Write("g/ａ.BMS", "utf8");
  auto directory = cp932.OpenDirectory(tree.Path("g"));
  NameIndex names;
  ASSERT_TRUE(directory);
  DirEntry entry;
  while (directory->Next(&entry) && entry.key != "ａ.BMS") {
  }
  ASSERT_EQ(entry.key, "ａ.BMS");
  EXPECT_FALSE(RenameEntry(*directory, names, &entry,
                           RenameTarget(*directory, entry,
                                        cp932.Lowercase(entry.name.substr(0, 2)) + ".$$$"),
                           NameClash::kAnyLetterCase)
                   .renamed);
  EXPECT_TRUE(tree.Exists("g/ａ.BMS"));
}

TEST_F(PosixPlatformTest, AWholeFileWriteKeepsTheFilesMode) {
  tree_.Write("s/lumwick.ini", "old");
  ASSERT_EQ(chmod(tree_.Path("s/lumwick.ini").c_str(), 0600), 0);
  EXPECT_EQ(platform_.WriteWholeFile(tree_.Path("S/LUMWICK.INI"), "new"), 0);
  EXPECT_EQ(tree_.Read("s/lumwick.ini"), "new");
  struct stat st;
  ASSERT_EQ(stat(tree_.Path("s/lumwick.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PosixPlatformTest, AnInstalledProgramKeepsItsSettingsInTheUsersConfigurationFolder) {
  // Whoever runs it, root too: nothing is ever written into the program's system folder.
  tree_.MakeDir("home");
  tree_.MakeDir("home2");
  const struct {
    const char* xdg_config_home;  // null: not set
    const char* home;
    std::string folder;
  } cases[] = {
      {"xdg", "home", tree_.Path("xdg/lumwick")},
      {nullptr, "home", tree_.Path("home/.config/lumwick")},
      {"relative/config", "home2", tree_.Path("home2/.config/lumwick")},  // ignored, as XDG says
  };
  for (const auto& c : cases) {
    // In a child, so that the environment of the other tests stays as it was.
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(results[0]);
      if (c.xdg_config_home == nullptr) {
        unsetenv("XDG_CONFIG_HOME");
      } else {
        std::string xdg = c.xdg_config_home;
        if (xdg.front() != 'r') xdg = tree_.Path(xdg);
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
      }
      setenv("HOME", tree_.Path(c.home).c_str(), 1);
      PosixPlatform system(65001, "");
      ExecutableAt platform(system, "/usr/bin/Lumwick");
      std::string report = SettingsPath(platform) + "\n";
      // The window's whole save, where it would go; never into /usr/bin.
      if (report.starts_with(tree_.root())) {
        try {
          SettingsFile(platform, SettingsPath(platform))
              .WriteString(kGameDirSection, kGameDirKey, "/g");
          report += "saved";
        } catch (const RunError& error) {
          report += error.what();
        }
      }
      ssize_t written = write(results[1], report.data(), report.size());
      _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(results[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(results[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    close(results[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(report, c.folder + "/lumwick.ini\nsaved") << c.folder;
    // Made private, as a configuration folder is.
    struct stat st;
    ASSERT_EQ(stat(c.folder.c_str(), &st), 0) << c.folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_EQ(tree_.Read("xdg/lumwick/lumwick.ini"), "[dir]\nbm98dir=/g\n");
}

TEST_F(PosixPlatformTest, AProgramOutsideTheSystemFoldersLeavesTheConfigurationFolderAlone) {
  // This test's own program lies in a build tree: its settings stay beside it, and the user's
  // configuration folder is not even made.
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string before = saved != nullptr ? saved : "";
  setenv("XDG_CONFIG_HOME", tree_.Path("config").c_str(), 1);
  const std::string path = SettingsPath(platform_, {});
  if (saved != nullptr) {
    setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  const std::string executable = platform_.ExecutablePath();
  EXPECT_EQ(path, executable.substr(0, executable.rfind('/') + 1) + ProgramName() + ".ini");
  EXPECT_FALSE(tree_.Exists("config"));
}

}  // namespace
}  // namespace lumwick::posix
