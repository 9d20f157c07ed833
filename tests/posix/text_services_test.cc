#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "platform/posix/error_codes.h"
#include "platform/posix/icu_text.h"
#include "platform/posix/locale_env.h"
#include "platform/posix/posix_platform.h"

namespace lumwick::posix {
namespace {

TEST(LocaleEnvTest, CodePageFollowsTheLocaleAsWindowsWould) {
  const struct {
    const char* locale;
    int code_page;
  } cases[] = {
      {"ja_JP.UTF-8", 932},   {"ja_JP", 932},       {"ja", 932},
      {"ko_KR.UTF-8", 949},   {"zh_CN.UTF-8", 936}, {"zh_SG", 936},
      {"zh_TW.Big5", 950},    {"zh_HK.UTF-8", 950}, {"zh", 65001},
      {"en_US.UTF-8", 65001}, {"C", 65001},         {"POSIX", 65001},
      {"de_DE@euro", 65001},  {"", 65001},
  };
  for (const auto& c : cases) EXPECT_EQ(CodePageForLocale(c.locale), c.code_page) << c.locale;
  EXPECT_EQ(IcuLocaleId("ja_JP.UTF-8"), "ja_JP");
  EXPECT_EQ(IcuLocaleId("C"), "");
  EXPECT_EQ(CharsetOfLocale("ja_JP.eucJP@x"), "eucJP");
  EXPECT_EQ(CharsetOfLocale("ja_JP"), "UTF-8");
}

TEST(LocaleEnvTest, FirstSetVariableWins) {
  const char* saved[3] = {getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG")};
  std::string copies[3];
  for (int i = 0; i < 3; ++i) copies[i] = saved[i] ? saved[i] : "";
  setenv("LC_ALL", "", 1);
  setenv("LC_CTYPE", "ko_KR.UTF-8", 1);
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(LocaleNameFor("LC_CTYPE"), "ko_KR.UTF-8");
  setenv("LC_ALL", "zh_TW.UTF-8", 1);
  EXPECT_EQ(LocaleNameFor("LC_CTYPE"), "zh_TW.UTF-8");
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  EXPECT_EQ(LocaleNameFor("LC_CTYPE"), "ja_JP.UTF-8");
  unsetenv("LANG");
  EXPECT_EQ(LocaleNameFor("LC_CTYPE"), "C");
  const char* names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) setenv(names[i], copies[i].c_str(), 1);
  }
}

TEST(LowercaseTest, KeepsTheByteLength) {
  IcuText utf8(65001, "");
  EXPECT_EQ(utf8.Lowercase("Song.BMS"), "song.bms");
  EXPECT_EQ(utf8.Lowercase("ÄÖÜ.BMS"), "äöü.bms");
  EXPECT_EQ(utf8.Lowercase("ＡＢ.BMS"), "ａｂ.bms");
  // U+0130 lowers to "i", and the Kelvin sign to "k": other lengths, so they stay.
  EXPECT_EQ(utf8.Lowercase("\xC4\xB0.BMS"), "\xC4\xB0.bms");
  EXPECT_EQ(utf8.Lowercase("\xE2\x84\xAA"), "\xE2\x84\xAA");
  EXPECT_EQ(utf8.Lowercase("A\xFF\xC3"), "a\xFF\xC3");
  EXPECT_EQ(utf8.Lowercase(""), "");

  IcuText cp932(932, "ja");
  // Fullwidth "ＡＢ" lowers as whole characters; "ソ" (0x83 0x5C) keeps its 0x5C, and a
  // second byte that looks like a capital is never lowered alone.
  EXPECT_EQ(cp932.Lowercase("\x82\x60\x82\x61.BMS"), "\x82\x81\x82\x82.bms");
  EXPECT_EQ(cp932.Lowercase("\x83\x5C.BMS"), "\x83\x5C.bms");
  EXPECT_EQ(cp932.Lowercase("\x83\x41X"), "\x83\x41x");  // "ア" then X
  EXPECT_EQ(cp932.Lowercase("\xB1"
                            "A"),
            "\xB1"
            "a");                              // halfwidth katakana, single byte
  EXPECT_EQ(cp932.Lowercase("\x83"), "\x83");  // a lead byte at the very end
}

TEST(CompareKeyTest, OrdersCaseBlindAndEqualsOnlyCaseVariants) {
  IcuText text(65001, "en_US");
  EXPECT_EQ(text.CompareKey("Song.BMS"), text.CompareKey("song.bms"));
  EXPECT_NE(text.CompareKey("song.bms"), text.CompareKey("song.bms "));
  EXPECT_NE(text.CompareKey("e"), text.CompareKey("é"));
  EXPECT_LT(text.CompareKey("apple"), text.CompareKey("Banana"));
  EXPECT_LT(text.CompareKey("Apple"), text.CompareKey("banana"));
  EXPECT_LT(text.CompareKey("a"), text.CompareKey("ab"));
  EXPECT_LT(text.CompareKey(""), text.CompareKey("a"));
  // Texts the collation ties stay apart, in one fixed order.
  std::string composed = "\xC3\xA9";     // é
  std::string decomposed = "e\xCC\x81";  // e + combining acute
  EXPECT_NE(text.CompareKey(composed), text.CompareKey(decomposed));
}

TEST(CompareKeyTest, ShiftJisAndUtf8AgreeOnTheSameText) {
  IcuText cp932(932, "ja_JP");
  IcuText utf8(65001, "ja_JP");
  const std::string sjis = "\x8B\xC8\\\x82\x60.bms";  // 曲\Ａ.bms
  EXPECT_EQ(cp932.CompareKey(sjis), utf8.CompareKey("曲\\Ａ.bms"));
  EXPECT_EQ(cp932.CompareKey(sjis), cp932.CompareKey("\x8B\xC8\\\x82\x81.BMS"));
}

TEST(CompareKeyTest, FoldKeysAreEqualExactlyWhenCompareKeysAre) {
  IcuText utf8(65001, "en_US");
  IcuText cp932(932, "ja_JP");
  const std::vector<std::string> texts = {"",
                                          "a",
                                          "A",
                                          "Song.BMS",
                                          "song.bms",
                                          "song.bms ",
                                          "e",
                                          "\xC3\xA9",
                                          "\xC3\x89",
                                          "e\xCC\x81",
                                          "\xC3\x9F",
                                          "ss",
                                          "SS",
                                          "\xEF\xBC\xA1",
                                          "\xEF\xBD\x81",
                                          "\xF0\x90\x90\x80",
                                          "\xF0\x90\x90\xA8",
                                          "\xFF\xFE",
                                          "\xFF\xFF",
                                          "\x8B\xC8\\\x82\x60.bms",
                                          "\x8B\xC8\\\x82\x81.BMS",
                                          "\x83\x5C",
                                          "\x83",
                                          "\x98\x4D",
                                          "\x98\x6D",
                                          "K",
                                          "\xE2\x84\xAA"};
  for (const IcuText* text : {&utf8, &cp932}) {
    for (const std::string& a : texts) {
      for (const std::string& b : texts) {
        EXPECT_EQ(text->FoldKey(a) == text->FoldKey(b), text->CompareKey(a) == text->CompareKey(b))
            << "\"" << a << "\" and \"" << b << "\"";
      }
    }
  }
}

// A fold key is the tail of the compare key, after its sort key's NUL, and one appended to
// another text is that text and the key: on chosen texts and on random bytes, in both kinds
// of code page.
TEST(CompareKeyTest, FoldKeyIsTheCompareKeysTail) {
  std::vector<std::string> texts = {"",
                                    "Song.BMS",
                                    "\xC3\x89t\xC3\xA9",
                                    "\xC3\x9F",
                                    "\xE1\xBA\x9E",
                                    "\xC8\xBA",
                                    "\xEF\xBC\xA1",
                                    "\xF0\x90\x90\x80",
                                    "\xED\xA0\x80\xED\xB0\x80",
                                    "\xE2\x84\xAA",
                                    "a\xFF\xFE"
                                    "b",
                                    "\xE3\x81",
                                    "\xE3\x81\\x",
                                    "\x8B\xC8\\\x82\x60.bms",
                                    "\x83\x5C",
                                    "\x83"};
  std::mt19937 random(27);
  const std::string bytes = "aZ\\.\x80\x83\x5C\xC3\x89\xE3\x81\x82\xED\xA0\xF0\x90\xFF";
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int n = static_cast<int>(random() % 12); n > 0; --n)
      text += bytes[random() % bytes.size()];
    texts.push_back(text);
  }
  IcuText utf8(65001, "en_US");
  IcuText cp932(932, "ja_JP");
  for (const IcuText* text : {&utf8, &cp932}) {
    for (const std::string& t : texts) {
      const std::string compare = text->CompareKey(t);
      EXPECT_EQ(text->FoldKey(t), compare.substr(compare.find('\0') + 1)) << "\"" << t << "\"";
      std::string appended = "Before\\";
      text->AppendFoldKey(t, &appended);
      EXPECT_EQ(appended, "Before\\" + text->FoldKey(t)) << "\"" << t << "\"";
    }
  }
}

TEST(ConversionTest, NamesRoundTripOrStayAsTheyAre) {
  IcuText cp932(932, "ja");
  std::string text;
  EXPECT_EQ(cp932.DiskNameToText("曲.BMS", &text), NameForm::kExact);
  EXPECT_EQ(text, "\x8B\xC8.BMS");
  EXPECT_EQ(cp932.TextToDiskName(text), "曲.BMS");
  EXPECT_EQ(cp932.DiskNameToText("한.bms", &text), NameForm::kLossy);
  EXPECT_EQ(cp932.DiskNameToText("\x8B\xC8.bms", &text), NameForm::kRaw);
  EXPECT_EQ(text, "\x8B\xC8.bms");
  EXPECT_EQ(cp932.FromUtf8("ファイル"), "\x83\x74\x83\x40\x83\x43\x83\x8B");
  EXPECT_EQ(cp932.ToUtf8("\x83\x74\x83\x40\x83\x43\x83\x8B"), "ファイル");

  IcuText utf8(65001, "");
  EXPECT_EQ(utf8.DiskNameToText("\xFF.bms", &text), NameForm::kRaw);
  EXPECT_EQ(text, "\xFF.bms");
  EXPECT_EQ(utf8.ToUtf8("a\xFF"), "a\xEF\xBF\xBD");
}

TEST(ErrorCodesTest, MapsErrnoToWindowsCodesAndNeverOntoTheTableByAccident) {
  EXPECT_EQ(WindowsCodeFromErrno(ENOENT), 2);
  EXPECT_EQ(WindowsCodeFromErrno(ENOTDIR), 3);
  EXPECT_EQ(WindowsCodeFromErrno(EMFILE), 4);
  EXPECT_EQ(WindowsCodeFromErrno(ENFILE), 4);
  EXPECT_EQ(WindowsCodeFromErrno(EACCES), 5);
  EXPECT_EQ(WindowsCodeFromErrno(EPERM), 5);
  EXPECT_EQ(WindowsCodeFromErrno(EISDIR), 5);
  EXPECT_EQ(WindowsCodeFromErrno(EBUSY), 32);
  EXPECT_EQ(WindowsCodeFromErrno(ETXTBSY), 32);
  EXPECT_EQ(WindowsCodeFromErrno(EPIPE), 109);
  const int table[] = {2, 3, 4, 5, 100, 101, 106};
  for (int error = 1; error < 200; ++error) {
    int code = WindowsCodeFromErrno(error);
    bool mapped = error == ENOENT || error == ENOTDIR || error == EMFILE || error == ENFILE ||
                  error == EACCES || error == EPERM || error == EISDIR || error == EROFS;
    if (mapped) continue;
    for (int listed : table) EXPECT_NE(code, listed) << "errno " << error;
  }
}

}  // namespace
}  // namespace lumwick::posix
