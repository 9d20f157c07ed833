// What only the Windows platform has: path forms, attributes, share modes, names outside the
// code page, the profile functions. Run under Wine in the test command.

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "app/settings.h"
#include "platform/system.h"
#include "run/disable_run.h"
#include "support/recording_front_end.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"
#include "win32/links.h"
#include "win32/wide.h"

namespace lumwick {
namespace {

using testing::Chart;
using testing::LinkMade;
using testing::MakeLink;
using testing::RecordingFrontEnd;
using testing::TempTree;
using testing::Wide;

// The volume, file index and number of names of the file at `path`, links followed.
std::tuple<DWORD, DWORD, DWORD, DWORD> IdentityOf(const std::string& path) {
  HANDLE file = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info = {};
  if (file != INVALID_HANDLE_VALUE) {
    GetFileInformationByHandle(file, &info);
    CloseHandle(file);
  }
  return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.nNumberOfLinks};
}

// The report line of one level.
std::string LineOf(const std::string& report, int level) {
  std::size_t at = report.find("\r\n" + std::to_string(level) + "\t");
  return report.substr(at + 2, report.find("\r\n", at + 2) - at - 2);
}

class Win32PlatformTest : public ::testing::Test {
 protected:
  RunResult Run(const std::string& game_dir, const std::string& easy, const std::string& hard,
                Platform* platform = nullptr) {
    front_end_ = RecordingFrontEnd();
    front_end_.game_dir = game_dir;
    front_end_.easy = easy;
    front_end_.hard = hard;
    return PerformDisableRun(platform ? *platform : platform_, front_end_);
  }

  TempTree tree_;
  Platform& platform_ = testing::SystemPlatformIn(65001);
  RecordingFrontEnd front_end_;
};

// A directory names its volume's file system as Windows names it for the volume's root (under
// Wine, which names every volume "NTFS", as Linux names the kind below it); an empty file of
// one name can be told and removed, and nothing else is removed that way.
TEST_F(Win32PlatformTest, ADirectoryTellsItsFileSystemAndRemovesOnlyEmptyFiles) {
  tree_.Write("g/empty.$$$", "");
  tree_.Write("g/chart.bms", Chart("#PLAYLEVEL 3"));
  tree_.MakeDir("g/sub");
  std::unique_ptr<Directory> directory = platform_.OpenDirectory(tree_.Path("g"));
  ASSERT_TRUE(directory);
  wchar_t root[MAX_PATH] = {}, name[MAX_PATH + 1] = {};
  ASSERT_TRUE(GetVolumePathNameW(Wide(tree_.Path("g")).c_str(), root, MAX_PATH));
  ASSERT_TRUE(
      GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1));
  std::string expected;
  for (const wchar_t* c = name; *c != 0; ++c) expected += static_cast<char>(*c);
  EXPECT_FALSE(expected.empty());
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
    EXPECT_EQ(directory->Facts().FileSystemType(), expected);
  } else {
    EXPECT_EQ(expected, "NTFS");
    const std::string type = directory->Facts().FileSystemType();
    EXPECT_FALSE(type.empty());
    EXPECT_NE(type, "NTFS");  // Linux names no kind so
  }
  EXPECT_TRUE(directory->IsEmptyFile(directory->KeyFor("empty.$$$", NameForm::kExact)));
  for (const char* other : {"chart.bms", "sub", "none.bms"}) {
    const std::string key = directory->KeyFor(other, NameForm::kExact);
    EXPECT_FALSE(directory->IsEmptyFile(key)) << other;
    EXPECT_FALSE(directory->RemoveEmptyFile(key).renamed) << other;
  }
  EXPECT_TRUE(directory->RemoveEmptyFile(directory->KeyFor("empty.$$$", NameForm::kExact)).renamed);
  directory.reset();
  EXPECT_FALSE(tree_.Exists("g/empty.$$$"));
  EXPECT_TRUE(tree_.Exists("g/chart.bms"));
  EXPECT_TRUE(tree_.Exists("g/sub"));
}

TEST_F(Win32PlatformTest, TheGameDirectoryMayBeGivenInEveryWindowsForm) {
  tree_.Write("g/clear.dat", "a.bms\r\n");
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 2"));
  tree_.Write("g/sub/b.bms", Chart("#PLAYLEVEL 2"));
  const std::string g = tree_.Path("g");  // "C:\...\g"
  std::string slashed = g;
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(tree_.root()).c_str()));
  const std::string forms[] = {
      g,
      g + "\\",
      "\\\\?\\" + g,
      "\\\\?\\" + g + "\\",
      "g",           // relative to the current directory
      ".\\g\\",      // the same, with a trailing "\"
      "sub\\..\\g",  // "..", resolved as Windows does
      slashed,       // "/" separates too
  };
  for (const std::string& form : forms) {
    // Disable both charts (the cleared one by the easy level), then bring both back.
    RunResult result = Run(form, "2", "2");
    EXPECT_EQ(result.kind, RunResult::Kind::kDone) << form << ": " << result.message;
    EXPECT_EQ(LineOf(front_end_.report, 2), "2\t2\t1\t2") << form;
    EXPECT_TRUE(tree_.Exists("g/a.$$$") && tree_.Exists("g/sub/b.$$$")) << form;
    Run(form, "0", "17");
    EXPECT_TRUE(tree_.Exists("g/a.bms") && tree_.Exists("g/sub/b.bms")) << form;
  }
  SetCurrentDirectoryW(current);
}

TEST_F(Win32PlatformTest, TheFetcherNeverFailsAFetchOfAChartHeldByAnother) {
  tree_.Write("g/held.bms", Chart("#PLAYLEVEL 2"));
  tree_.Write("g/a.bms", Chart("#PLAYLEVEL 2"));
  std::unique_ptr<CacheFetcher> fetcher = platform_.OpenCacheFetcher(tree_.Path("g"));
  ASSERT_TRUE(fetcher);
  // Held for itself, sharing nothing: nothing to tell, and the chart after it is fetched.
  HANDLE held = CreateFileW(Wide(tree_.Path("g/held.bms")).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string files[] = {fetcher->Join(fetcher->top(), "held.bms"),
                               fetcher->Join(fetcher->top(), "a.bms")};
  fetcher->FetchHeads(files, 4096);
  CloseHandle(held);
  EXPECT_EQ(tree_.Read("g/held.bms"), Chart("#PLAYLEVEL 2"));
  EXPECT_EQ(tree_.Read("g/a.bms"), Chart("#PLAYLEVEL 2"));  // read, never changed
}

TEST_F(Win32PlatformTest, AReadOnlyChartIsStillRenamed) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/locked.bms", Chart("#PLAYLEVEL 5"));
  std::wstring path = Wide(tree_.Path("g/locked.bms"));
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Run(tree_.Path("g"), "0", "5").kind, RunResult::Kind::kDone);
  EXPECT_EQ(LineOf(front_end_.report, 5), "5\t1\t0\t1");
  ASSERT_TRUE(tree_.Exists("g/locked.$$$"));
  DWORD attributes = GetFileAttributesW(Wide(tree_.Path("g/locked.$$$")).c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);  // and it stays read-only
  EXPECT_EQ(Run(tree_.Path("g"), "0", "17").kind, RunResult::Kind::kDone);
  EXPECT_TRUE(tree_.Exists("g/locked.bms"));
}

TEST_F(Win32PlatformTest, AChartHeldOpenByAnotherProgramEndsTheRunWithError32) {
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/held.bms", Chart("#PLAYLEVEL 5"));
  // Held the way an editor that shares nothing holds a file.
  HANDLE held = CreateFileW(Wide(tree_.Path("g/held.bms")).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RunResult result = Run(tree_.Path("g"), "0", "5");
  CloseHandle(held);
  EXPECT_EQ(result.kind, RunResult::Kind::kError);
  EXPECT_EQ(result.code, 32);
  EXPECT_EQ(result.message, "I/O エラー (32)");
  EXPECT_EQ(result.path, tree_.Path("g/held.bms"));
  EXPECT_TRUE(tree_.Exists("g/held.bms"));
  // Another program that only reads it does not stop the run.
  HANDLE reader = CreateFileW(Wide(tree_.Path("g/held.bms")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Run(tree_.Path("g"), "0", "17").kind, RunResult::Kind::kDone);
  CloseHandle(reader);
  EXPECT_EQ(LineOf(front_end_.report, 5), "5\t1\t0\t0");
}

// Code page 932 holds neither "é" nor Hangul: such names are renamed from their real names.
TEST_F(Win32PlatformTest, NamesOutsideTheCodePageAreRenamedFromTheirRealNames) {
  Platform& sjis = testing::SystemPlatformIn(932);
  tree_.Write("g/clear.dat", "");
  tree_.Write("g/Café.BMS", Chart("#PLAYLEVEL 4"));
  tree_.Write("g/노래.bms", Chart("#PLAYLEVEL 4"));
  tree_.Write("g/曲Ä.$$$", Chart("#PLAYLEVEL 4"));
  EXPECT_EQ(Run(tree_.Path("g"), "0", "4", &sjis).kind, RunResult::Kind::kDone);
  EXPECT_EQ(LineOf(front_end_.report, 4), "4\t3\t0\t3");
  EXPECT_TRUE(tree_.Exists("g/café.$$$"));
  EXPECT_TRUE(tree_.Exists("g/노래.$$$"));
  EXPECT_TRUE(tree_.Exists("g/曲ä.$$$"));
  EXPECT_EQ(Run(tree_.Path("g"), "0", "17", &sjis).kind, RunResult::Kind::kDone);
  EXPECT_TRUE(tree_.Exists("g/café.bms"));
  EXPECT_TRUE(tree_.Exists("g/노래.bms"));
  EXPECT_TRUE(tree_.Exists("g/曲ä.bms"));
  EXPECT_EQ(tree_.Snapshot().size(), 5u);  // g and its four files: nothing else came
}

// A chart that is a symbolic link to a file is renamed itself, never the file it points to,
// also beyond 260 characters. Wine cannot open a link itself (nor shows one in a listing): there
// the rename is refused, and the file it points to keeps its name as well.
TEST_F(Win32PlatformTest, AChartThatIsALinkIsRenamedItselfNeverWhatItPointsTo) {
  const std::string deep = "g/" + std::string(150, 'd') + "/" + std::string(150, 'e');
  ASSERT_GT(tree_.Path(deep).size(), 300u);
  tree_.Write("g/clear.dat", "");
  LinkMade made = LinkMade::kNot;
  for (const std::string& dir : {std::string("g"), deep}) {
    tree_.Write(dir + "/data.txt", Chart("#PLAYLEVEL 5"));
    made = MakeLink(tree_, "data.txt", dir + "/l.bms");
    if (made == LinkMade::kNot) GTEST_SKIP() << "no symbolic links here";
  }
  const bool renamed = made == LinkMade::kByWindows;
  const struct {
    std::string hard, before, after;
  } runs[] = {{"5", "l.bms", "l.$$$"}, {"17", "l.$$$", "l.bms"}};
  for (const auto& run : runs) {
    EXPECT_EQ(Run(tree_.Path("g"), "0", run.hard).kind, RunResult::Kind::kDone);
    EXPECT_EQ(LineOf(front_end_.report, 5),
              renamed && run.hard == "5" ? "5\t2\t0\t2" : "5\t2\t0\t0");
    EXPECT_EQ(front_end_.refusals.size(), renamed || run.hard != "5" ? 0u : 2u);
    for (const std::string& dir : {std::string("g"), deep}) {
      EXPECT_EQ(tree_.Read(dir + "/data.txt"), Chart("#PLAYLEVEL 5")) << dir;
      // The link's name leads to the very file, and is no second name of it.
      const std::string name = renamed ? run.after : "l.bms";
      const auto data = IdentityOf(tree_.Path(dir + "/data.txt"));
      EXPECT_EQ(IdentityOf(tree_.Path(dir + "/" + name)), data) << dir;
      EXPECT_EQ(std::get<3>(data), 1u) << dir;
      if (renamed) {
        EXPECT_FALSE(tree_.Exists(dir + "/" + run.before)) << dir;
      }
    }
  }
}

// Lumwick's settings file and the Windows profile functions read each other's files.
TEST_F(Win32PlatformTest, SettingsFilesAreSharedWithTheProfileFunctions) {
  std::unique_ptr<Platform> system = MakeSystemPlatform();  // the A functions' code page
  const std::string value =
      GetACP() == 932 ? system->FromUtf8("C:\\ゲーム\\ソフト表\\BM98") : "C:\\Games\\BM98 (old)";
  const std::string path = tree_.Path("lumwick.ini");
  const std::string ansi_path = system->FromUtf8(path);

  SettingsFile ours(*system, ansi_path);
  ours.WriteString("dir", "bm98dir", value);
  char read[2048] = {};
  GetPrivateProfileStringA("dir", "bm98dir", "", read, sizeof read, ansi_path.c_str());
  EXPECT_EQ(std::string(read), value);

  ASSERT_TRUE(
      WritePrivateProfileStringA("dir", "bm98dir", (value + "2").c_str(), ansi_path.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("other", "key", "kept", ansi_path.c_str()));
  EXPECT_EQ(ours.ReadString("dir", "bm98dir", ""), value + "2");
  ours.WriteString("dir", "bm98dir", value);
  GetPrivateProfileStringA("other", "key", "", read, sizeof read, ansi_path.c_str());
  EXPECT_EQ(std::string(read), "kept");
  GetPrivateProfileStringA("dir", "bm98dir", "", read, sizeof read, ansi_path.c_str());
  EXPECT_EQ(std::string(read), value);
}

// A settings file in UTF-16 (Notepad's "Unicode", either byte order): the profile functions
// and Lumwick read each other's values in it, and it stays in UTF-16.
TEST_F(Win32PlatformTest, Utf16SettingsFilesAreSharedWithTheProfileFunctions) {
  std::unique_ptr<Platform> system = MakeSystemPlatform();  // the A functions' code page
  const std::string value =
      GetACP() == 932 ? system->FromUtf8("C:\\ゲーム\\ソフト表\\BM98") : "C:\\Games\\BM98 (old)";
  const std::string path = tree_.Path("lumwick.ini");
  const std::string ansi_path = system->FromUtf8(path);
  for (const char* bom : {"\xFF\xFE", "\xFE\xFF"}) {
    const bool little = bom[0] == '\xFF';
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    std::string file = bom;
    for (char c : std::string_view("; mine\r\n[other]\r\nkey=kept\r\n")) {
      file += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    tree_.Write("lumwick.ini", file);

    SettingsFile ours(*system, ansi_path);
    ours.WriteString("dir", "bm98dir", value);
    EXPECT_EQ(tree_.Read("lumwick.ini").substr(0, 2), bom);
    char read[2048] = {};
    GetPrivateProfileStringA("dir", "bm98dir", "", read, sizeof read, ansi_path.c_str());
    EXPECT_EQ(std::string(read), value);
    GetPrivateProfileStringA("other", "key", "", read, sizeof read, ansi_path.c_str());
    EXPECT_EQ(std::string(read), "kept");

    ASSERT_TRUE(
        WritePrivateProfileStringA("dir", "bm98dir", (value + "2").c_str(), ansi_path.c_str()));
    EXPECT_EQ(ours.ReadString("dir", "bm98dir", ""), value + "2");
    EXPECT_EQ(ours.ReadString("other", "key", ""), "kept");
  }
}

TEST_F(Win32PlatformTest, AReadOnlySettingsFileIsNotReplaced) {
  tree_.Write("lumwick.ini", "[dir]\r\nbm98dir=C:\\old\r\n");
  ASSERT_TRUE(SetFileAttributesW(Wide(tree_.Path("lumwick.ini")).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(platform_.WriteWholeFile(tree_.Path("lumwick.ini"), "new"), 5);
  EXPECT_EQ(tree_.Read("lumwick.ini"), "[dir]\r\nbm98dir=C:\\old\r\n");
  EXPECT_EQ(tree_.Snapshot().size(), 1u);  // and no file was left beside it
}

TEST_F(Win32PlatformTest, TheProgramPathIsTheModulesFullPath) {
  wchar_t module[32768];
  DWORD n = GetModuleFileNameW(nullptr, module, 32768);
  std::string expected;
  expected.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, module, static_cast<int>(n), nullptr, 0, nullptr, nullptr)));
  WideCharToMultiByte(CP_UTF8, 0, module, static_cast<int>(n), expected.data(),
                      static_cast<int>(expected.size()), nullptr, nullptr);
  EXPECT_EQ(platform_.ExecutablePath(), expected);
  EXPECT_TRUE(platform_.FileTest(platform_.ExecutablePath()));
}

}  // namespace
}  // namespace lumwick
