#include "run/file_ext.h"

#include <gtest/gtest.h>

#include <string>

namespace lumwick {
namespace {

struct Case {
  std::string name;
  std::string extension;
  std::string as_disabled;  // ReplaceExtension(name, ".$$$")
};

TEST(FileExtTest, FindsTheExtensionAfterTheLastDot) {
  const CodePage utf8 = CodePageFor(65001);
  const Case cases[] = {
      {"a.b.bms", ".bms", "a.b.$$$"},
      {"song.", ".", "song.$$$"},
      {".bms", ".bms", ".$$$"},
      {"readme", "", "readme.$$$"},
      {"dir.v2\\readme", "", "dir.v2\\readme.$$$"},
      {"c:readme", "", "c:readme.$$$"},
      {"C:\\BM98\\song\\a.BMS", ".BMS", "C:\\BM98\\song\\a.$$$"},
      {"x.bms.txt", ".txt", "x.bms.$$$"},
      {"", "", ".$$$"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtensionOf(utf8, c.name), c.extension) << c.name;
    EXPECT_EQ(ReplaceExtension(utf8, c.name, ".$$$"), c.as_disabled) << c.name;
  }
}

TEST(FileExtTest, SkipsSecondBytesOfDoubleByteCharacters) {
  const CodePage cp932 = CodePageFor(932);
  // "ソ" is 0x83 0x5C in Shift-JIS: its second byte is a backslash, but no separator.
  const std::string so = "\x83\x5C";
  EXPECT_EQ(ExtensionOf(cp932, "a.b" + so), ".b" + so);
  EXPECT_EQ(ExtensionOf(cp932, "dir." + so), "." + so);
  EXPECT_EQ(ReplaceExtension(cp932, "x." + so + ".bms", ".$$$"), "x." + so + ".$$$");
  EXPECT_EQ(ReplaceExtension(cp932, "x." + so, ".bms"), "x.bms");
  // Under UTF-8 the same byte is a separator, so there is no extension after it.
  EXPECT_EQ(ExtensionOf(CodePageFor(65001), "dir." + so), "");
  // A run of lead bytes: an even run before 0x5C leaves it a real separator.
  const std::string two_leads = "\x83\x83";  // one whole character, then the backslash
  EXPECT_EQ(ExtensionOf(cp932, "a.b" + two_leads + "\\c"), "");
  EXPECT_EQ(ReplaceExtension(cp932, "d.x" + two_leads + "\\c", ".bms"),
            "d.x" + two_leads + "\\c.bms");
}

}  // namespace
}  // namespace lumwick
