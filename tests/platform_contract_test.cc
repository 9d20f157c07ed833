// What every system's platform does alike, run against the system's own platform: on Linux
// natively, on Windows under Wine. Where the systems differ, what each gives is data below.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/system.h"
#include "run/disable_run.h"
#include "run/rename_entry.h"
#include "support/listing.h"
#include "support/recording_front_end.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::ListEntries;
using testing::RecordingFrontEnd;
using testing::TempTree;

// How the systems differ, as far as these cases see.
struct SystemTraits {
  const char* program;    // the file name of this test's program
  bool holds_case_twins;  // a directory may hold names that differ in letter case only
};
#ifdef _WIN32
constexpr SystemTraits kSystem = {"lumwick_win32_tests.exe", false};
#else
constexpr SystemTraits kSystem = {"lumwick_posix_tests", true};
#endif

// A test's UTF-8 path for the standard library's file functions.
std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The report line of one level.
std::string LineOf(const std::string& report, int level) {
  std::size_t at = report.find("\r\n" + std::to_string(level) + "\t");
  return report.substr(at + 2, report.find("\r\n", at + 2) - at - 2);
}

class PlatformContractTest : public ::testing::Test {
 protected:
  RunResult Run(const std::string& game_dir, const std::string& easy, const std::string& hard,
                RunOptions options = {}) {
    front_end_ = RecordingFrontEnd();
    front_end_.game_dir = game_dir;
    front_end_.easy = easy;
    front_end_.hard = hard;
    return PerformDisableRun(platform_, front_end_, options);
  }
  // Renames an entry listed in `directory`, whose names `names` knows, to the plain name
  // `target`, as a run renames.
  RenameResult Rename(Directory& directory, NameIndex& names, DirEntry* entry,
                      const std::string& target, NameClash clash) {
    return RenameEntry(directory, names, entry, directory.KeyFor(target, NameForm::kExact), clash);
  }

  TempTree tree_;
  Platform& platform_ = testing::SystemPlatformIn(65001);
  RecordingFrontEnd front_end_;
};

TEST_F(PlatformContractTest, PathsResolveWithoutRegardToLetterCase) {
  tree_.Write("Game/Songs/A.bms", "x");
  tree_.Write("Game/CLEAR.DAT", "line");
  const std::string root = tree_.root();
  EXPECT_TRUE(platform_.DirectoryExists(root + "/Game"));
  EXPECT_TRUE(platform_.DirectoryExists(root + "\\game\\songs"));
  EXPECT_TRUE(platform_.DirectoryExists(root + "/game/songs/"));
  EXPECT_FALSE(platform_.DirectoryExists(root + "/game/songs/a.bms"));
  EXPECT_FALSE(platform_.DirectoryExists(root + "/nothing"));
  EXPECT_FALSE(platform_.DirectoryExists(""));
  EXPECT_EQ(platform_.ReadWholeFile(root + "/game\\\\clear.dat").bytes, "line");
  EXPECT_TRUE(platform_.FileTest(root + "/GAME/Clear.Dat"));
}

TEST_F(PlatformContractTest, FileTestWantsAnEntryThatIsNoDirectoryWhateverItsDate) {
  tree_.Write("g/clear.dat", "");
  tree_.MakeDir("h/clear.dat");
  // Archives and backups often leave dates outside what MS-DOS times can hold.
  const struct {
    const char* file;
    std::chrono::sys_seconds date;
  } dates[] = {
      {"old/clear.dat", std::chrono::sys_days{std::chrono::January / 1 / 1970}},
      {"late/clear.dat", std::chrono::sys_days{std::chrono::January / 1 / 2108}},
  };
  for (const auto& d : dates) {
    tree_.Write(d.file, "");
    std::filesystem::last_write_time(FsPath(tree_.Path(d.file)),
                                     std::chrono::file_clock::from_sys(d.date));
    EXPECT_TRUE(platform_.FileTest(tree_.Path(d.file))) << d.file;
  }
  EXPECT_TRUE(platform_.FileTest(tree_.Path("g/clear.dat")));
  EXPECT_FALSE(platform_.FileTest(tree_.Path("h/clear.dat")));
  EXPECT_FALSE(platform_.FileTest(tree_.Path("none/clear.dat")));
  EXPECT_FALSE(platform_.FileTest(tree_.Path("g/none.dat")));
}

// Windows' own codes, on every system: the run's messages are Windows'.
TEST_F(PlatformContractTest, WholeFileReadReportsWindowsCodes) {
  tree_.MakeDir("dir");
  const struct {
    const char* path;
    int code;
  } cases[] = {{"missing", 2}, {"nodir/missing", 3}, {"dir", 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform_.ReadWholeFile(tree_.Path(c.path)).error, c.code) << c.path;
  }
}

TEST_F(PlatformContractTest, ListingTellsFilesFromDirectoriesAndOpensThemByTheirEntry) {
  tree_.Write("g/chart.bms", "y");
  tree_.Write("g/gone.bms", "z");
  tree_.MakeDir("g/sub");
  auto directory = platform_.OpenDirectory(tree_.Path("g"));
  ASSERT_TRUE(directory);
  auto entries = ListEntries(*directory);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries["chart.bms"].kind, EntryKind::kFile);
  EXPECT_EQ(entries["sub"].kind, EntryKind::kDirectory);
  OpenResult open = directory->OpenFile(entries["chart.bms"]);
  ASSERT_TRUE(open.file);
  char byte = 0;
  EXPECT_EQ(open.file->Read(&byte, 1).bytes, 1u);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(directory->OpenFile(entries["sub"]).error, 5);
  // Removed between the listing and the read.
  std::filesystem::remove(FsPath(tree_.Path("g/gone.bms")));
  EXPECT_EQ(directory->OpenFile(entries["gone.bms"]).error, 2);
  EXPECT_FALSE(platform_.OpenDirectory(tree_.Path("g/chart.bms")));
  EXPECT_FALSE(platform_.OpenDirectory(tree_.Path("missing")));
}

TEST_F(PlatformContractTest, RenameNeverReplacesAnEntryInAnyLetterCase) {
  tree_.Write("g/a.bms", "a");
  tree_.Write("g/b.bms", "b");
  tree_.Write("g/B.$$$", "B");
  tree_.Write("g/c.bms", "c");
  auto directory = platform_.OpenDirectory(tree_.Path("g"));
  ASSERT_TRUE(directory);
  auto entries = ListEntries(*directory);
  NameIndex names;

  DirEntry a = entries["a.bms"];
  RenameResult renamed = Rename(*directory, names, &a, "a.$$$", NameClash::kAnyLetterCase);
  EXPECT_TRUE(renamed.renamed) << renamed.reason;
  EXPECT_EQ(a.name, "a.$$$");
  EXPECT_EQ(tree_.Read("g/a.$$$"), "a");

  DirEntry b = entries["b.bms"];
  // "B.$$$" holds the name in other letter case.
  RenameResult refused = Rename(*directory, names, &b, "b.$$$", NameClash::kAnyLetterCase);
  EXPECT_FALSE(refused.renamed);
  EXPECT_EQ(refused.reason, kReasonNameTakenLetterCaseAside);
  EXPECT_EQ(b.name, "b.bms");

  DirEntry c = entries["c.bms"];
  EXPECT_FALSE(Rename(*directory, names, &c, "A.$$$", NameClash::kAnyLetterCase).renamed);
  // The entry itself holds its own name, on every system.
  EXPECT_FALSE(Rename(*directory, names, &c, "c.bms", NameClash::kAnyLetterCase).renamed);
  EXPECT_EQ(c.name, "c.bms");
  // Only the very name counts as taken: "a.$$$" made by the first rename still is, and the
  // reason says so on every system.
  RenameResult exact = Rename(*directory, names, &c, "a.$$$", NameClash::kExactName);
  EXPECT_FALSE(exact.renamed);
  EXPECT_EQ(exact.reason, kReasonNameTaken);

  EXPECT_EQ(
      tree_.Snapshot(),
      (std::map<std::string, std::string>{
          {"g", "<dir>"}, {"g/a.$$$", "a"}, {"g/b.bms", "b"}, {"g/B.$$$", "B"}, {"g/c.bms", "c"}}));
}

TEST_F(PlatformContractTest, ARunNeverReplacesANameTakenInAnyLetterCase) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/tune.bms", Chart("#PLAYLEVEL 9"));
  tree_.Write("g/TUNE.$$$", "the hidden one");
  EXPECT_EQ(Run(tree_.Path("g"), "0", "9").kind, RunResult::Kind::kDone);
  EXPECT_EQ(tree_.Read("g/TUNE.$$$"), "the hidden one");
  EXPECT_EQ(tree_.Read("g/tune.bms"), Chart("#PLAYLEVEL 9"));
  EXPECT_EQ(front_end_.refusals.size(), 2u);  // the restore, and the disable
}

// A rename made as a link and an unlink, cut off between the two, leaves the file under both
// names; the next rename of it finishes it by removing the old name. Another file holding the
// name still refuses it.
TEST_F(PlatformContractTest, ARenameCutOffBetweenLinkAndUnlinkIsFinished) {
  const struct {
    std::string entry, second_name, new_name;
    NameClash clash;
    std::string other;  // another file beside them, or empty
    bool renamed;
  } cases[] = {
      {"song.bms", "song.$$$", "song.$$$", NameClash::kAnyLetterCase, "", true},
      {"Song.BMS", "SONG.$$$", "song.$$$", NameClash::kAnyLetterCase, "", true},
      {"song.$$$", "song.bms", "song.bms", NameClash::kExactName, "", true},
      {"song.$$$", "Song.BMS", "song.bms", NameClash::kExactName, "", true},
      // Where a directory holds case twins: the very name is the file's own; a restore heeds
      // no other letter case.
      {"song.$$$", "song.bms", "song.bms", NameClash::kExactName, "SONG.BMS", true},
      // Held in other letter case by another file as well: a disable is refused.
      {"song.bms", "song.$$$", "song.$$$", NameClash::kAnyLetterCase, "SONG.$$$", false},
  };
  for (const auto& c : cases) {
    if (!c.other.empty() && !kSystem.holds_case_twins) continue;
    TempTree tree;
    tree.Write("g/" + c.entry, "chart");
    std::filesystem::create_hard_link(FsPath(tree.Path("g/" + c.entry)),
                                      FsPath(tree.Path("g/" + c.second_name)));
    if (!c.other.empty()) tree.Write("g/" + c.other, "other");
    auto directory = platform_.OpenDirectory(tree.Path("g"));
    ASSERT_TRUE(directory);
    DirEntry entry = ListEntries(*directory)[c.entry];
    NameIndex names;
    RenameResult result = Rename(*directory, names, &entry, c.new_name, c.clash);
    EXPECT_EQ(result.renamed, c.renamed) << c.entry << " " << result.reason;
    std::map<std::string, std::string> expected = {{"g", "<dir>"}, {"g/" + c.second_name, "chart"}};
    if (!c.renamed) expected["g/" + c.entry] = "chart";
    if (!c.other.empty()) expected["g/" + c.other] = "other";
    EXPECT_EQ(tree.Snapshot(), expected) << c.entry;
    if (c.renamed) {
      EXPECT_EQ(entry.name, c.second_name);
    }
  }
}

// The same through whole runs: the next run finishes it, the dry run foresees that, and
// another file holding the name still stops it.
TEST_F(PlatformContractTest, ARenameCutOffBetweenLinkAndUnlinkIsFinishedByTheNextRun) {
  const struct {
    std::string chart, second_name;
    bool same_file;
  } cases[] = {
      {"song.bms", "song.$$$", true},
      {"Song.BMS", "song.$$$", true},
      {"song.bms", "song.$$$", false},
  };
  for (const auto& c : cases) {
    tree_.Write("g/clear.dat", "");
    tree_.Write("g/" + c.chart, Chart("#PLAYLEVEL 5"));
    if (c.same_file) {
      std::filesystem::create_hard_link(FsPath(tree_.Path("g/" + c.chart)),
                                        FsPath(tree_.Path("g/" + c.second_name)));
    } else {
      tree_.Write("g/" + c.second_name, "another");
    }
    const auto start = tree_.Snapshot();
    EXPECT_EQ(Run(tree_.Path("g"), "0", "5", {.dry_run = true}).kind, RunResult::Kind::kDone);
    const std::string foreseen = front_end_.report;
    const std::size_t foreseen_refusals = front_end_.refusals.size();
    EXPECT_EQ(tree_.Snapshot(), start);
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(Run(tree_.Path("g"), "0", "5").kind, RunResult::Kind::kDone);
      if (run == 0) {
        EXPECT_EQ(front_end_.report, foreseen) << c.chart;
        EXPECT_EQ(front_end_.refusals.size(), foreseen_refusals) << c.chart;
      }
      if (c.same_file) {
        EXPECT_EQ(LineOf(front_end_.report, 5), "5\t1\t0\t1") << c.chart << " run " << run;
        EXPECT_TRUE(front_end_.refusals.empty()) << c.chart;
        EXPECT_EQ(tree_.Snapshot(), (std::map<std::string, std::string>{
                                        {"g", "<dir>"},
                                        {"g/clear.dat", ""},
                                        {"g/" + c.second_name, Chart("#PLAYLEVEL 5")}}))
            << c.chart << " run " << run;
      } else {
        EXPECT_EQ(LineOf(front_end_.report, 5), "5\t1\t0\t0");
        EXPECT_EQ(front_end_.refusals.size(), 2u);  // the restore, and the disable
        EXPECT_EQ(tree_.Snapshot(), start);
      }
    }
    std::filesystem::remove_all(FsPath(tree_.Path("g")));
  }
}

TEST_F(PlatformContractTest, PathsBeyond260CharactersAreWalkedAndRenamed) {
  std::string deep = "g";
  while (deep.size() < 600) deep += "/a_rather_long_directory_name_to_pass_max_path";
  tree_.Write("g/clear.dat", "");
  tree_.Write(deep + "/x.bms", Chart("#PLAYLEVEL 2"));
  ASSERT_GT(tree_.Path(deep).size(), 600u);
  EXPECT_EQ(Run(tree_.Path("g"), "0", "2").kind, RunResult::Kind::kDone);
  EXPECT_TRUE(tree_.Exists(deep + "/x.$$$"));
  // A game directory that is itself that long.
  tree_.Write(deep + "/clear.dat", "x.bms");
  EXPECT_EQ(Run(tree_.Path(deep), "16", "17").kind, RunResult::Kind::kDone);
  EXPECT_EQ(LineOf(front_end_.report, 2), "2\t1\t1\t1");
}

TEST_F(PlatformContractTest, TheFetcherListsInUtf8AtAnyDepthWhateverTheLetterCase) {
  const std::string deep = "G/" + std::string(120, 'd') + "/" + std::string(120, 'e') + "/" +
                           std::string(120, 'f') + "/ゲーム";
  tree_.Write(deep + "/a.bms", Chart("#PLAYLEVEL 2"));
  tree_.Write(deep + "/readme.txt", "not a chart");
  tree_.MakeDir(deep + "/Sub");
  ASSERT_GT(tree_.Path(deep).size(), 360u);
  // Found as the walk finds its top: without regard to letter case.
  std::unique_ptr<CacheFetcher> fetcher = platform_.OpenCacheFetcher(tree_.Path("g"));
  ASSERT_TRUE(fetcher);
  EXPECT_FALSE(platform_.OpenCacheFetcher(tree_.Path("missing")));

  std::string directory = fetcher->top();
  for (const std::string& name : {std::string(120, 'd'), std::string(120, 'e'),
                                  std::string(120, 'f'), std::string("ゲーム")}) {
    directory = fetcher->Join(directory, name);
  }
  std::map<std::string, bool> listed;  // name: whether it is a directory
  fetcher->List(directory, [&](std::string_view name, bool is_directory) {
    listed[std::string(name)] = is_directory;
    return true;
  });
  EXPECT_EQ(listed,
            (std::map<std::string, bool>{{"a.bms", false}, {"readme.txt", false}, {"Sub", true}}));
  // A visitor that says stop ends the listing.
  int visits = 0;
  fetcher->List(directory, [&](std::string_view, bool) { return ++visits < 1; });
  EXPECT_EQ(visits, 1);
  // A chart that is gone: nothing to tell, and the others are read, never changed.
  const std::string files[] = {fetcher->Join(directory, "gone.bms"),
                               fetcher->Join(directory, "a.bms")};
  fetcher->FetchHeads(files, 4096);
  fetcher->FetchIdentities(files);
  EXPECT_EQ(tree_.Read(deep + "/a.bms"), Chart("#PLAYLEVEL 2"));
}

TEST_F(PlatformContractTest, WholeFileWriteReplacesInOneStep) {
  tree_.Write("s/lumwick.ini", "old");
  EXPECT_EQ(platform_.WriteWholeFile(tree_.Path("S/LUMWICK.INI"), "new"), 0);
  EXPECT_EQ(tree_.Read("s/lumwick.ini"), "new");
  EXPECT_EQ(platform_.WriteWholeFile(tree_.Path("s/fresh.ini"), "x"), 0);
  EXPECT_EQ(tree_.Read("s/fresh.ini"), "x");
  EXPECT_EQ(platform_.WriteWholeFile(tree_.Path("none/x.ini"), "x"), 3);
  EXPECT_EQ(tree_.Snapshot().size(), 3u);  // no temporary file left behind
}

TEST_F(PlatformContractTest, ExecutablePathIsTheRunningProgram) {
  const std::string path = platform_.ExecutablePath();
  const std::string name = kSystem.program;
  ASSERT_GT(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size() - 1),
            std::string(1, platform_.PathSeparator()) + name);
  EXPECT_TRUE(platform_.FileTest(path));
  EXPECT_TRUE(FsPath(path).is_absolute()) << path;
}

// A chart's text read in a code page, its own or another: what turns back into its bytes is
// decoded, and each byte of anything else is kept as U+DC00 plus the byte.
TEST(TextDecodingContractTest, DecodeExactlyKeepsEveryByteOfWhatDoesNotTurnBack) {
  struct Case {
    int code_page;
    std::string bytes;
    std::u16string units;
  };
  const Case cases[] = {
      {932, "\x95\x5C\x82\xA0 A", u"表あ A"},  // a second byte 0x5C, as a backslash's
      {932, "\xB1\xB2", u"ｱｲ"},                // single-byte katakana
      {932, "a\x82", u"a\xDC82"},              // a lead byte at the end
      {932, "\x85\x40x", u"\xDC85\xDC40x"},    // a pair that means nothing
      // The second of two forms of one character ("≒" as NEC's row 13 has it): written back
      // as the first, it would not be the chart's bytes.
      {932, "\x87\x90\x81\xE0", u"\xDC87\xDC90≒"},
      {936, "\xD6\xD0\xCE\xC4", u"中文"},
      {949, "\xC7\xD1", u"한"},
      {950, "\xA4\xA4", u"中"},
      {1252, "Caf\xE9 \x80", u"Café €"},
      {1252, "", u""},
  };
  for (int own : {65001, 932, 1252}) {
    const Platform& platform = testing::SystemPlatformIn(own);
    for (const Case& c : cases) {
      EXPECT_EQ(platform.DecodeExactly(c.code_page, c.bytes), c.units)
          << "in " << own << ", read as " << c.code_page << ": "
          << ::testing::PrintToString(c.bytes);
    }
  }
}

// The text services may be called from two threads at once (a run on a worker thread, a
// window drawing on its own) and answer each as they answer one thread alone.
class TextServicesThreadTest : public PlatformContractTest {
 protected:
  // What one thread asks of code page 932's services: the names of a listing, with the
  // form each came in (names the code page lacks letters for among them), and the
  // lowercase, conversions and keys of double-byte texts.
  struct Answers {
    std::vector<std::tuple<std::string, NameForm, std::string>> names;
    std::vector<std::string> texts;
    std::string thrown;  // what was thrown instead, if anything
  };

  // How many names and texts differ between two threads' answers.
  static std::size_t Differences(const Answers& a, const Answers& b) {
    auto count = [](const auto& x, const auto& y) {
      std::size_t differ = x.size() > y.size() ? x.size() - y.size() : y.size() - x.size();
      for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) differ += x[i] != y[i];
      return differ;
    };
    return count(a.names, b.names) + count(a.texts, b.texts) + (a.thrown != b.thrown);
  }

  void SetUp() override {
    for (int i = 0; i < 100; ++i) {
      const std::string n = std::to_string(i);
      tree_.Write("g/café" + n + ".bms", "x");
      tree_.Write("g/曲" + n + ".bms", "x");
      tree_.Write("g/Ärger" + n + ".bms", "x");
    }
    // Every byte pair with a lead byte of code page 932, in texts of 64 characters.
    std::string text;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (lead > 0x9F && lead < 0xE0) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        text += static_cast<char>(lead);
        text += static_cast<char>(trail);
        if (text.size() == 128) texts_.push_back(std::exchange(text, {}));
      }
    }
  }

  // The answers, or the one thing that was thrown instead.
  Answers Ask(const Platform& platform, bool backwards) const {
    try {
      return AskOnce(platform, backwards);
    } catch (const std::exception& thrown) {
      Answers answers;
      answers.thrown = thrown.what();
      return answers;
    }
  }

  static constexpr std::size_t kPerText = 7;  // answers for each text

  static std::string Bytes(const std::u16string& units) {
    std::string bytes;
    for (char16_t unit : units) {
      bytes.push_back(static_cast<char>(unit >> 8));
      bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
  }

  Answers AskOnce(const Platform& platform, bool backwards) const {
    Answers answers;
    auto directory = const_cast<Platform&>(platform).OpenDirectory(tree_.Path("g"));
    if (!directory) return answers;
    for (const auto& [name, entry] : ListEntries(*directory)) {
      answers.names.emplace_back(name, entry.form, entry.real_name);
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      const std::string& text = texts_[backwards ? texts_.size() - 1 - i : i];
      const std::string utf8 = platform.ToUtf8(text);
      answers.texts.push_back(platform.Lowercase(text));
      answers.texts.push_back(platform.FromUtf8(utf8));
      answers.texts.push_back(platform.FromUtf8(utf8 + "é"));
      answers.texts.push_back(platform.CompareKey(text));
      answers.texts.push_back(platform.FoldKey(text));
      // In its own code page, and in one it makes for the call (two threads may make it).
      answers.texts.push_back(Bytes(platform.DecodeExactly(932, text)));
      answers.texts.push_back(Bytes(platform.DecodeExactly(936, text)));
    }
    if (backwards) {
      // In the order of a thread that goes forwards.
      for (std::size_t i = 0; i < texts_.size() / 2; ++i) {
        std::swap_ranges(
            answers.texts.begin() + static_cast<std::ptrdiff_t>(i * kPerText),
            answers.texts.begin() + static_cast<std::ptrdiff_t>(i * kPerText + kPerText),
            answers.texts.end() - static_cast<std::ptrdiff_t>(i * kPerText + kPerText));
      }
    }
    return answers;
  }

  std::vector<std::string> texts_;
};

TEST_F(TextServicesThreadTest, TwoThreadsAtOnceGetWhatOneGetsAlone) {
  const Answers alone = Ask(*MakeSystemPlatform(932), false);
  ASSERT_EQ(alone.names.size(), 300u);
  // The platform's own words for names it cannot hold in code page 932.
  EXPECT_EQ(std::get<1>(alone.names.front()), NameForm::kLossy);
  for (int round = 0; round < 8; ++round) {
    // A new platform each round: what it learns as it goes, it learns from both threads.
    std::unique_ptr<Platform> platform = MakeSystemPlatform(932);
    Answers other;
    std::thread second([&] { other = Ask(*platform, true); });
    const Answers first = Ask(*platform, false);
    second.join();
    for (const Answers* answers : {&first, static_cast<const Answers*>(&other)}) {
      EXPECT_EQ(Differences(*answers, alone), 0u)
          << "round " << round << ", thrown: " << answers->thrown;
    }
  }
}

}  // namespace
}  // namespace lumwick
