#include "app/application_title.h"

#include <gtest/gtest.h>

#include <string>

#include "support/system_platform.h"

namespace lumwick {
namespace {

TEST(ApplicationTitleTest, TheFileNameCutAtItsFirstDotWithTheRestLowercased) {
  Platform& utf8 = testing::SystemPlatformIn(65001);
  Platform& cp932 = testing::SystemPlatformIn(932);
  const struct {
    const Platform& platform;
    std::string path;
    std::string title;
  } cases[] = {
      {utf8, "/opt/tools/MyTool.Exe", "Mytool"},
      {utf8, "/opt/tools/Abc.Setup.exe", "Abc"},
      {utf8, "/usr/bin/lumwick", "lumwick"},
      {utf8, "/usr/bin/LUMWICK", "Lumwick"},
      {utf8, "/opt/v1.2/Tool", "Tool"},
      {utf8, "/opt/x/.hidden", ""},
      {utf8, "relative/ÄBC.exe", "Äbc"},
      {utf8, "Bare", "Bare"},
      {cp932, cp932.FromUtf8("/opt/ソFOO.exe"), cp932.FromUtf8("ソfoo")},
      {cp932, cp932.FromUtf8("/opt/ABC表.exe"), cp932.FromUtf8("Abc表")},
      // Windows paths: "\\" and a drive's colon end a folder's name too, but not the "\\"
      // that is the second byte of a double-byte character.
      {utf8, "C:\\Games\\Lumwick.exe", "Lumwick"},
      {utf8, "C:Tool.exe", "Tool"},
      {utf8, "\\\\server\\share\\v1.2\\LUMWICK.EXE", "Lumwick"},
      {cp932, cp932.FromUtf8("C:\\ソフト\\表ソ.exe"), cp932.FromUtf8("表ソ")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplicationTitle(c.platform, c.path), c.title) << c.path;
  }
}

}  // namespace
}  // namespace lumwick
