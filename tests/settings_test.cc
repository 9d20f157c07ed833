#include "app/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "run/errors.h"
#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::TempTree;

// The real platform, run from an executable path of the test's choosing, with a settings
// folder of the user's of the test's choosing ("" where the platform has none).
class ExecutableAt : public ForwardingPlatform {
 public:
  ExecutableAt(Platform& inner, std::string path, std::string user_folder = "")
      : ForwardingPlatform(inner), path_(std::move(path)), user_folder_(std::move(user_folder)) {}
  std::string ExecutablePath() const override { return path_; }
  std::string UserSettingsFolder() const override { return user_folder_; }

 private:
  std::string path_;
  std::string user_folder_;
};

// The same with "\\" as its path separator, as on Windows.
class WindowsExecutableAt : public ExecutableAt {
 public:
  using ExecutableAt::ExecutableAt;
  char PathSeparator() const override { return '\\'; }
};

// The real platform whose file replacement fails with a code.
class FailingWrite : public ForwardingPlatform {
 public:
  FailingWrite(Platform& inner, int code) : ForwardingPlatform(inner), code_(code) {}
  int WriteWholeFile(const std::string&, std::string_view) override { return code_; }

 private:
  int code_;
};

class SettingsTest : public ::testing::Test {
 protected:
  TempTree tree_;
  Platform& platform_ = testing::SystemPlatformIn(65001);
};

TEST_F(SettingsTest, PathIsBesideTheProgramUnlessItLiesInASystemFolder) {
  const std::string user = "/home/Ann/.config/lumwick";
  // The user's folder is not lowercased: only the name taken from the program is.
  const std::string in_user = user + platform_.PathSeparator();
  const struct {
    const char* executable;
    std::string settings;
  } cases[] = {
      // Built or unpacked anywhere else: beside the program, lowercased.
      {"/home/Ann/.local/bin/lumwick", "/home/ann/.local/bin/lumwick.ini"},
      {"/home/Ann/Games/Tools/Chart Tool.EXE", "/home/ann/games/tools/chart tool.ini"},
      {"/srv/Abc.Setup.exe", "/srv/abc.setup.ini"},
      {"/srv/v1.2/Lumwick", "/srv/v1.2/lumwick.ini"},  // a dot in a folder is no extension
      {"/srv/lumwick.", "/srv/lumwick.ini"},
      {"/srv/.lumwick", "/srv/.ini"},
      {"/srv/ゲーム/ルムウィック", "/srv/ゲーム/ルムウィック.ini"},
      {"lumwick", "lumwick.ini"},
      // Only a whole folder's name counts.
      {"/usr2/bin/lumwick", "/usr2/bin/lumwick.ini"},
      {"/optical/Lumwick", "/optical/lumwick.ini"},
      {"/home/Ann/usr/bin/lumwick", "/home/ann/usr/bin/lumwick.ini"},
      // Installed for the whole system: in the user's folder, by the same name.
      {"/usr/bin/Lumwick", in_user + "lumwick.ini"},
      {"/usr/local/bin/lumwick", in_user + "lumwick.ini"},
      {"/bin/lumwick", in_user + "lumwick.ini"},
      {"/opt/Lumwick/Lumwick.bin", in_user + "lumwick.ini"},
      // Windows paths: "\\" and a drive's colon end a folder's name, as "/" does.
      {"C:\\Games\\v1.2\\Lumwick.EXE", "c:\\games\\v1.2\\lumwick.ini"},
      {"C:\\v1.2\\Lumwick", "c:\\v1.2\\lumwick.ini"},
      {"C:Lumwick", "c:lumwick.ini"},
  };
  for (const auto& c : cases) {
    ExecutableAt platform(platform_, c.executable, user);
    EXPECT_EQ(SettingsPath(platform), c.settings) << c.executable;
  }
  // A platform without a user's settings folder (Windows) keeps them beside the program.
  ExecutableAt without(platform_, "/usr/bin/Lumwick");
  EXPECT_EQ(SettingsPath(without), "/usr/bin/lumwick.ini");
}

// Where the separator is "\\" (a Windows path may hold "/" as well), only the program's file
// name goes to the user's folder; a "\\" that is the second byte of a double-byte character
// (Shift-JIS "表" is 0x95 0x5C) ends no folder's name.
TEST_F(SettingsTest, AProgramInASystemFolderGivesOnlyItsNameWhateverItsSeparator) {
  const std::string user = "D:\\Users\\Ann\\Lumwick";
  const std::string_view system_folders[] = {"C:\\Tools"};
  const std::string hyo = "\x95\x5C";
  const struct {
    int code_page;
    std::string executable;
    std::string settings;
  } cases[] = {
      {65001, "C:\\Tools\\Lumwick.EXE", user + "\\lumwick.ini"},
      {65001, "C:\\Tools\\v1.2\\Lumwick", user + "\\lumwick.ini"},
      {65001, "C:\\Tools/Bin\\Lumwick.exe", user + "\\lumwick.ini"},
      {65001, "C:\\Tools\\Bin/Lumwick.exe", user + "\\lumwick.ini"},
      {932, "C:\\Tools\\" + hyo + ".EXE", user + "\\" + hyo + ".ini"},
      {932, "C:\\Tools\\" + hyo + "\\" + hyo + "Lumwick.EXE", user + "\\" + hyo + "lumwick.ini"},
      // Beside the program, the whole path as before.
      {65001, "C:\\Games\\v1.2\\Lumwick.EXE", "c:\\games\\v1.2\\lumwick.ini"},
      {932, "C:\\Games\\" + hyo + ".EXE", "c:\\games\\" + hyo + ".ini"},
  };
  for (const auto& c : cases) {
    WindowsExecutableAt platform(testing::SystemPlatformIn(c.code_page), c.executable, user);
    EXPECT_EQ(SettingsPath(platform, system_folders), c.settings) << c.executable;
  }
}

TEST_F(SettingsTest, AProgramInASystemFolderSavesOnlyInTheUsersFolder) {
  // The tree stands for the system: whoever runs the program may write its folder (root
  // may write /usr/bin), and still nothing is saved there.
  tree_.MakeDir("System/bin");
  tree_.MakeDir("config/lumwick");
  // Joined with "/" as on the systems that have such folders (Windows takes it too).
  const std::string system = tree_.root() + "/System";
  const std::string_view system_folders[] = {system};
  ExecutableAt platform(platform_, system + "/bin/Lumwick", tree_.Path("config/lumwick"));
  SettingsFile ini(platform, SettingsPath(platform, system_folders));
  ini.WriteString(kGameDirSection, kGameDirKey, "/games/bm98");
  const std::string eol(platform_.TextLineEnd());
  EXPECT_FALSE(tree_.Exists("System/bin/lumwick.ini"));
  EXPECT_EQ(tree_.Read("config/lumwick/lumwick.ini"), "[dir]" + eol + "bm98dir=/games/bm98" + eol);
  // The same program where the system keeps none of its own: beside it.
  SettingsFile beside(platform, SettingsPath(platform, {}));
  beside.WriteString(kGameDirSection, kGameDirKey, "/other");
  EXPECT_EQ(tree_.Read("System/bin/lumwick.ini"), "[dir]" + eol + "bm98dir=/other" + eol);
}

TEST_F(SettingsTest, ReadsTheValueOrTheDefault) {
  tree_.Write("good.ini", "[dir]\nbm98dir=/games/bm98\n");
  tree_.Write("other.ini", "[x]\nbm98dir=/games/bm98\n");
  tree_.Write("long.ini", "[dir]\nbm98dir=" + std::string(3000, 'L') + "\n");
  tree_.MakeDir("directory.ini");
  const struct {
    const char* file;
    std::string value;
  } cases[] = {
      {"good.ini", "/games/bm98"},
      {"GOOD.INI", "/games/bm98"},
      {"other.ini", "default"},
      {"missing.ini", "default"},
      {"no/such/dir.ini", "default"},
      {"directory.ini", "default"},
      {"long.ini", std::string(2047, 'L')},
  };
  for (const auto& c : cases) {
    SettingsFile ini(platform_, tree_.Path(c.file));
    EXPECT_EQ(ini.ReadString("dir", "bm98dir", "default"), c.value) << c.file;
  }
}

TEST_F(SettingsTest, AFirstWriteMakesTheTwoLines) {
  SettingsFile ini(platform_, tree_.Path("lumwick.ini"));
  // A new file's lines end as the system's text files do (CR LF on Windows).
  const std::string eol(platform_.TextLineEnd());
  ini.WriteString("dir", "bm98dir", "");
  EXPECT_EQ(tree_.Read("lumwick.ini"), "[dir]" + eol + "bm98dir=" + eol);
  ini.WriteString("dir", "bm98dir", "/home/player/BM98");
  EXPECT_EQ(tree_.Read("lumwick.ini"), "[dir]" + eol + "bm98dir=/home/player/BM98" + eol);
  EXPECT_EQ(ini.ReadString("dir", "bm98dir", "default"), "/home/player/BM98");
}

TEST_F(SettingsTest, AWriteKeepsForeignSectionsAndComments) {
  const std::string before =
      "; written by hand\r\n[window]\r\nleft=10\r\n\r\n[dir]\r\nbm98dir=/old\r\nnote=keep\r\n";
  tree_.Write("lumwick.ini", before);
  SettingsFile ini(platform_, tree_.Path("lumwick.ini"));
  ini.WriteString("dir", "bm98dir", "/new path");
  EXPECT_EQ(tree_.Read("lumwick.ini"),
            "; written by hand\r\n[window]\r\nleft=10\r\n\r\n[dir]\r\nbm98dir=/new path\r\n"
            "note=keep\r\n");
}

TEST_F(SettingsTest, TheLowercasedPathReachesAFolderWithCapitals) {
  tree_.MakeDir("Apps/Lumwick");
  tree_.Write("Apps/Lumwick/lumwick.ini", "[dir]\nbm98dir=/saved\n");
  ExecutableAt platform(platform_, tree_.Path("Apps/Lumwick/Lumwick"));
  SettingsFile ini(platform, SettingsPath(platform));
  EXPECT_EQ(ini.ReadString("dir", "bm98dir", ""), "/saved");
  ini.WriteString("dir", "bm98dir", "/changed");
  EXPECT_EQ(tree_.Read("Apps/Lumwick/lumwick.ini"), "[dir]\nbm98dir=/changed\n");
  EXPECT_EQ(tree_.Snapshot().count("apps"), 0u);  // no second folder in lower case
}

// The message of the write failure: the path, then " に書き込めません".
void ExpectWriteFailure(SettingsFile& ini, const std::string& value, const std::string& path,
                        const Platform& platform) {
  try {
    ini.WriteString("dir", "bm98dir", value);
    ADD_FAILURE() << "no error for " << path;
  } catch (const RunError& error) {
    EXPECT_EQ(platform.ToUtf8(error.message()), path + " に書き込めません");
  }
}

TEST_F(SettingsTest, AFailedWriteRaisesAndLeavesTheFileAsItWas) {
  tree_.Write("kept.ini", "[dir]\nbm98dir=/old\n[x]\nk=v\n");
  tree_.MakeDir("directory.ini");
  {
    SettingsFile ini(platform_, tree_.Path("missing/lumwick.ini"));
    ExpectWriteFailure(ini, "/new", tree_.Path("missing/lumwick.ini"), platform_);
    EXPECT_FALSE(tree_.Exists("missing"));
  }
  {
    SettingsFile ini(platform_, tree_.Path("directory.ini"));
    ExpectWriteFailure(ini, "/new", tree_.Path("directory.ini"), platform_);
  }
  {
    FailingWrite full_disk(platform_, 112);
    SettingsFile ini(full_disk, tree_.Path("kept.ini"));
    ExpectWriteFailure(ini, "/new", tree_.Path("kept.ini"), full_disk);
  }
  {
    // A line break cannot be kept on the key's line; nothing is stored rather than a part.
    SettingsFile ini(platform_, tree_.Path("kept.ini"));
    ExpectWriteFailure(ini, "/new\n[x]", tree_.Path("kept.ini"), platform_);
  }
  EXPECT_EQ(tree_.Read("kept.ini"), "[dir]\nbm98dir=/old\n[x]\nk=v\n");
}

TEST_F(SettingsTest, TextsAreInTheCodePage) {
  Platform& cp932 = testing::SystemPlatformIn(932);
  const std::string dir = cp932.FromUtf8("/ゲーム/ＢＭ９８");
  ASSERT_EQ(cp932.ToUtf8(dir), "/ゲーム/ＢＭ９８");
  SettingsFile ini(cp932, tree_.Path("lumwick.ini"));
  ini.WriteString("dir", "bm98dir", dir);
  // The file holds the code page's bytes, as the program keeps its texts.
  const std::string eol(cp932.TextLineEnd());
  EXPECT_EQ(tree_.Read("lumwick.ini"), "[dir]" + eol + "bm98dir=" + dir + eol);
  EXPECT_EQ(ini.ReadString("dir", "bm98dir", ""), dir);
  SettingsFile failing(cp932, cp932.FromUtf8(tree_.Path("無い/lumwick.ini")));
  ExpectWriteFailure(failing, dir, tree_.Path("無い/lumwick.ini"), cp932);
}

// A settings file that Notepad saved as "Unicode" (UTF-16 with a byte order mark, in either
// byte order) is read, and written back in UTF-16 with its other lines as they were.
TEST_F(SettingsTest, AFileInUtf16IsReadAndStaysInUtf16) {
  auto utf16 = [](std::u16string_view text, bool big_endian) {
    std::string bytes;
    for (char16_t unit : u"\xFEFF" + std::u16string(text)) {
      char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  Platform& cp932 = testing::SystemPlatformIn(932);
  for (bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
    tree_.Write(
        "lumwick.ini",
        utf16(u"; メモ\r\n[dir]\r\nbm98dir=C:\\ゲーム\\ソフト表\r\n[x]\r\nk=v\r\n", big_endian));
    SettingsFile utf8(platform_, tree_.Path("lumwick.ini"));
    EXPECT_EQ(utf8.ReadString("dir", "bm98dir", "default"), "C:\\ゲーム\\ソフト表");
    SettingsFile ini(cp932, tree_.Path("lumwick.ini"));
    EXPECT_EQ(ini.ReadString("dir", "bm98dir", "default"), cp932.FromUtf8("C:\\ゲーム\\ソフト表"));

    ini.WriteString("dir", "bm98dir", cp932.FromUtf8("D:\\新しい\\表"));
    EXPECT_EQ(tree_.Read("lumwick.ini"),
              utf16(u"; メモ\r\n[dir]\r\nbm98dir=D:\\新しい\\表\r\n[x]\r\nk=v\r\n", big_endian));
    EXPECT_EQ(ini.ReadString("dir", "bm98dir", "default"), cp932.FromUtf8("D:\\新しい\\表"));

    // Bytes that are no text of the code page have no UTF-16 form: nothing is written.
    ExpectWriteFailure(utf8, "/games/\xFF", tree_.Path("lumwick.ini"), platform_);
    EXPECT_EQ(tree_.Read("lumwick.ini"),
              utf16(u"; メモ\r\n[dir]\r\nbm98dir=D:\\新しい\\表\r\n[x]\r\nk=v\r\n", big_endian));
  }
}

}  // namespace
}  // namespace lumwick
