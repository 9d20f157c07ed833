#include <gtest/gtest.h>
#include <stdlib.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/error_codes.h"
#include "platform/posix/icu_text.h"
#include "platform/posix/locale_env.h"
#include "platform/posix/posix_platform.h"

namespace lumwick::posix {
namespace {

// The language picks the code page and the charset suffix has no say: "ja_JP.UTF-8" still gives
// 932. Chinese also needs its region, with SG giving 936 like CN, HK giving 950 like TW, and bare
// "zh" falling back to 65001 like the other locales here.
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
  // The charset is the part between the dot and the "@"; a name with no dot counts as UTF-8.
  EXPECT_EQ(CharsetOfLocale("ja_JP.eucJP@x"), "eucJP");
  EXPECT_EQ(CharsetOfLocale("ja_JP"), "UTF-8");
}

TEST(LocaleEnvTest, FirstSetVariableWins) {
  const char* saved[3] = {getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG")};
  std::string copies[3];
  // The values are copied before the first setenv, which may invalidate the pointers getenv
  // returned. From here on the pointers only tell whether a variable was set.
  for (int i = 0; i < 3; ++i) copies[i] = saved[i] ? saved[i] : "";
  // An empty LC_ALL counts as unset, so the lookup moves on to LC_CTYPE.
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
  // All three variables are unset by now, so those that were missing at the start need no work.
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) setenv(names[i], copies[i].c_str(), 1);
  }
}

TEST(LowercaseTest, KeepsTheByteLength) {
  IcuText utf8(65001, "");
  // Each name and its lowercase.
  const std::pair<const char*, const char*> utf8_cases[] = {
      {"Song.BMS", "song.bms"},
      {"ÄÖÜ.BMS", "äöü.bms"},
      {"ＡＢ.BMS", "ａｂ.bms"},
      // U+0130 lowers to "i", and the Kelvin sign to "k": other lengths, so they stay.
      {"\xC4\xB0.BMS", "\xC4\xB0.bms"},
      {"\xE2\x84\xAA", "\xE2\x84\xAA"},
      {"A\xFF\xC3", "a\xFF\xC3"},
      {"", ""},
      // Names longer than a word of eight bytes, ASCII or not after it.
      {"Track_15449.BMS", "track_15449.bms"},
      {"SONGS OF THE YEAR.BMS", "songs of the year.bms"},
      {"ABCDEFGHÄ.BMS", "abcdefghä.bms"},
      {"ABCDEFGHIJKLMNÄ", "abcdefghijklmnä"},
      {"ÄBCDEFGHIJ.BMS", "äbcdefghij.bms"},
      {"ABCDEFGH\xFFIJ", "abcdefgh\xFFij"},
  };
  for (const auto& [name, lowered] : utf8_cases) EXPECT_EQ(utf8.Lowercase(name), lowered) << name;
  // Appended to what a caller holds, which stays as it is.
  std::string lower = "Kept/";
  utf8.AppendLowercase("Tune_0001.BMS", &lower);
  EXPECT_EQ(lower, "Kept/tune_0001.bms");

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
  lower = "\x83";
  cp932.AppendLowercase("\x83\x41X", &lower);
  EXPECT_EQ(lower, "\x83\x83\x41x");  // a lead byte before it pairs with nothing appended
}

TEST(CompareKeyTest, OrdersCaseBlindAndEqualsOnlyCaseVariants) {
  IcuText text(65001, "en_US");
  EXPECT_EQ(text.CompareKey("Song.BMS"), text.CompareKey("song.bms"));
  EXPECT_NE(text.CompareKey("song.bms"), text.CompareKey("song.bms "));
  EXPECT_NE(text.CompareKey("e"), text.CompareKey("é"));
  // Plain byte order would fail here, since "B" (0x42) comes before "a" (0x61).
  EXPECT_LT(text.CompareKey("apple"), text.CompareKey("Banana"));
  EXPECT_LT(text.CompareKey("Apple"), text.CompareKey("banana"));
  EXPECT_LT(text.CompareKey("a"), text.CompareKey("ab"));
  EXPECT_LT(text.CompareKey(""), text.CompareKey("a"));
  // Texts the collation ties stay apart, in one fixed order.
  std::string composed = "\xC3\xA9";     // é
  std::string decomposed = "e\xCC\x81";  // e + combining acute
  // The two spellings are canonically equivalent, so collation alone gives them equal keys. Only
  // their difference is checked, not which one sorts first.
  EXPECT_NE(text.CompareKey(composed), text.CompareKey(decomposed));
}

TEST(CompareKeyTest, ShiftJisAndUtf8AgreeOnTheSameText) {
  IcuText cp932(932, "ja_JP");
  IcuText utf8(65001, "ja_JP");
  const std::string sjis = "\x8B\xC8\\\x82\x60.bms";  // 曲\Ａ.bms
  // Keys must come from the decoded characters, since the two byte strings differ for the same
  // text.
  EXPECT_EQ(cp932.CompareKey(sjis), utf8.CompareKey("曲\\Ａ.bms"));
  EXPECT_EQ(cp932.CompareKey(sjis), cp932.CompareKey("\x8B\xC8\\\x82\x81.BMS"));
}

// Only equality is compared, so FoldKey promises nothing about order. The list mixes accents,
// sharp s against "ss", case pairs beyond U+FFFF, malformed bytes, and 0x984D with 0x986D, two
// characters in 932 whose second bytes look like "M" and "m".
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
        // Comparing the two results as booleans catches both a pair that only one key merges and a
        // pair that only one key separates.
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

// In UTF-8, every character of the Basic Multilingual Plane folds as the general way folds
// it, alone, between ASCII letters (fewer than a word's eight of them, and more, the last
// eight all ASCII or not), and cut short, whichever way of the fold its bytes take
// (characters without case are kept as their bytes stand).
TEST(CompareKeyTest, EveryBmpCharacterFoldsAsTheGeneralWayFoldsIt) {
  IcuText utf8(65001, "en_US");
  std::size_t differ = 0;
  for (UChar32 c = 0x80; c < 0x10000; ++c) {
    if (U_IS_SURROGATE(c)) continue;
    char bytes[4];
    int32_t size = 0;
    U8_APPEND_UNSAFE(bytes, size, c);
    const std::string character(bytes, static_cast<std::size_t>(size));
    for (const std::string& t : {character, "Ab" + character + "C", character + character,
                                 character.substr(0, character.size() - 1) + "D",
                                 character + "JkLmNoPqR", "AbCdEfGhI" + character + "JkLm"}) {
      const std::string compare = utf8.CompareKey(t);
      std::string appended = "x";
      utf8.AppendFoldKey(t, &appended);
      if (appended != "x" + compare.substr(compare.find('\0') + 1) && ++differ <= 5) {
        ADD_FAILURE() << "U+" << std::hex << c << ": \"" << t << "\"";
      }
    }
  }
  EXPECT_EQ(differ, 0u);
}

// The ways straight from the code page's tables give what the general ones give: a fold key
// the compare key's tail, a disk name the UTF-8 of text that decodes and the bytes of text
// that does not, a lowercase text that of its characters one by one. On every byte and byte
// pair, alone and amid ASCII long enough for whole words, and on random bytes, in double-byte
// and single-byte code pages.
TEST(CodePageTablesTest, GiveWhatTheGeneralWaysGive) {
  std::vector<std::string> texts;
  for (int byte = 0; byte < 256; ++byte) texts.emplace_back(1, static_cast<char>(byte));
  for (int pair = 0; pair < 65536; ++pair) {
    const std::string bytes = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
    texts.push_back(pair % 2 ? bytes : "Ab" + bytes + "CdEfGhIjK\\" + bytes);
  }
  std::mt19937 random(932);
  const std::string pool = "AZaz09 .\\_~\x1A\x1C\x7F\x81\x82\x83\x5C\x40\x9F\xE0\xFC\xA1\xFE\x80";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = static_cast<int>(random() % 40); n > 0; --n) {
      text += i % 2 ? static_cast<char>(random() % 256) : pool[random() % pool.size()];
    }
    texts.push_back(text);
  }
  for (int code_page : {932, 936, 949, 950, 1251, 1252}) {
    IcuText text(code_page, "ja_JP");
    const CodePage& page = text.code_page();
    std::size_t differ = 0;
    for (const std::string& t : texts) {
      const std::string compare = text.CompareKey(t);
      const std::string tail = compare.substr(compare.find('\0') + 1);
      std::string appended = "x";
      text.AppendFoldKey(t, &appended);
      // ASCII stays as it is, as it does on disk, whatever the code page makes of its bytes.
      const bool ascii = std::all_of(t.begin(), t.end(), [](char c) { return c >= 0; });
      const std::string disk_name = !ascii && text.IsText(t) ? text.ToUtf8(t) : t;
      std::string lower;
      for (std::size_t at = 0; at < t.size();) {
        const std::size_t length = page.IsLeadByte(static_cast<unsigned char>(t[at])) ? 2 : 1;
        lower += text.Lowercase(t.substr(at, length));
        at += length;
      }
      const int wrong = (text.FoldKey(t) != tail) + 2 * (appended != "x" + tail) +
                        4 * (text.TextToDiskName(t) != disk_name) +
                        8 * (text.Lowercase(t) != lower);
      if (wrong != 0 && ++differ <= 5) {
        ADD_FAILURE() << "code page " << code_page << ", " << wrong << ": \"" << t << "\"";
      }
    }
    EXPECT_EQ(differ, 0u) << "code page " << code_page;
  }
}

// Every byte pair decodes as ICU decodes it alone, with a converter of its own.
TEST(CodePageTablesTest, PairsDecodeAsIcuDecodesThemAlone) {
  IcuText text(932, "ja_JP");
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("ibm-943_P15A-2003", &status);
  ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  std::size_t decoded = 0, differ = 0;
  for (int pair = 0x8100; pair < 65536; ++pair) {
    const char bytes[2] = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
    if (!text.code_page().IsLeadByte(static_cast<unsigned char>(bytes[0])) || bytes[1] == 0) {
      continue;
    }
    status = U_ZERO_ERROR;
    ucnv_reset(converter);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    UChar units[4];
    const int32_t n = ucnv_toUChars(converter, units, 4, bytes, 2, &status);
    std::string expected;
    if (U_SUCCESS(status) && n == 1) {
      ++decoded;
      uint8_t utf8[4];
      int32_t at = 0;
      U8_APPEND_UNSAFE(utf8, at, units[0]);
      expected.assign(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(at));
    }
    const std::string_view one(bytes, 2);
    differ += (text.IsText(one) ? text.ToUtf8(one) : std::string()) != expected;
  }
  ucnv_close(converter);
  EXPECT_GT(decoded, 7000u);
  EXPECT_EQ(differ, 0u);
}

// A disk name in UTF-8 takes the code page's bytes that ICU gives the whole name, or the
// substituted ones where it lacks a character: every BMP character alone in a name, and
// random names of characters it holds and lacks, in double-byte and single-byte code pages.
TEST(CodePageTablesTest, DiskNamesConvertAsWholeNamesDo) {
  const std::vector<std::pair<int, const char*>> pages = {
      {932, "ibm-943_P15A-2003"}, {936, "windows-936-2000"}, {1252, "ibm-5348_P100-1997"}};
  for (const auto& [code_page, converter_name] : pages) {
    IcuText text(code_page, "ja_JP");
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(converter_name, &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    auto whole = [&](const std::string& utf8, std::string* bytes) {
      std::u16string units;
      for (int32_t i = 0; i < static_cast<int32_t>(utf8.size());) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(utf8.data()), i, static_cast<int32_t>(utf8.size()),
                c);
        if (U_IS_BMP(c)) {
          units.push_back(static_cast<char16_t>(c));
        } else {
          units.push_back(U16_LEAD(c));
          units.push_back(U16_TRAIL(c));
        }
      }
      for (auto callback : {UCNV_FROM_U_CALLBACK_STOP, UCNV_FROM_U_CALLBACK_SUBSTITUTE}) {
        UErrorCode error = U_ZERO_ERROR;
        ucnv_reset(converter);
        ucnv_setFromUCallBack(converter, callback, nullptr, nullptr, nullptr, &error);
        bytes->assign(units.size() * 2 + 1, '\0');
        const int32_t n =
            ucnv_fromUChars(converter, bytes->data(), static_cast<int32_t>(bytes->size()),
                            units.data(), static_cast<int32_t>(units.size()), &error);
        bytes->resize(static_cast<std::size_t>(std::max(n, 0)));
        if (U_SUCCESS(error)) return callback == UCNV_FROM_U_CALLBACK_STOP;
      }
      return false;
    };
    std::vector<std::string> names;
    std::vector<std::string> characters;
    for (UChar32 c = 0x80; c < 0x10000; ++c) {
      if (U_IS_SURROGATE(c)) continue;
      uint8_t utf8[4];
      int32_t at = 0;
      U8_APPEND_UNSAFE(utf8, at, c);
      characters.emplace_back(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(at));
      names.push_back(characters.back() + ".bms");
    }
    std::mt19937 random(static_cast<unsigned>(code_page));
    const std::vector<std::string> common = {
        "a", "Z", "\\", "~", "\x1A", "\x7F", "曲", "ソ", "é", "한", "\xF0\xA0\x80\x8B"};
    for (int i = 0; i < 20000; ++i) {
      std::string name;
      for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) {
        name += random() % 2 ? common[random() % common.size()]
                             : characters[random() % characters.size()];
      }
      names.push_back(name);
    }
    std::size_t differ = 0;
    for (const std::string& name : names) {
      std::string expected = name, got;
      // An ASCII name stays as it is, as everywhere else.
      const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return c >= 0; });
      const NameForm form = ascii || whole(name, &expected) ? NameForm::kExact : NameForm::kLossy;
      if ((text.DiskNameToText(name, &got) != form || got != expected) && ++differ <= 5) {
        ADD_FAILURE() << "code page " << code_page << ": \"" << name << "\"";
      }
    }
    ucnv_close(converter);
    EXPECT_EQ(differ, 0u) << "code page " << code_page;
  }
}

// Two threads that convert disk names at once, each learning characters' bytes as it goes,
// one forwards and one backwards, get what a converter that learnt them alone gives.
// The collator is opened by the first compare key: threads that ask for their first keys at
// once share one and get what one thread gets alone, in the locale's order.
TEST(IcuTextThreadTest, TwoThreadsOpeningTheCollatorAtOnceGetWhatOneGetsAlone) {
  const std::vector<std::string> texts = {"apple",    "Banana",       "\xC3\xA9t\xC3\xA9",
                                          "song.BMS", "\xE6\x9B\xB2", ""};
  auto keys = [&](const IcuText& text) {
    std::vector<std::string> made;
    for (const std::string& t : texts) made.push_back(text.CompareKey(t));
    return made;
  };
  const std::vector<std::string> alone = keys(IcuText(65001, "en_US"));
  EXPECT_LT(alone[0], alone[1]);  // collation, not byte order
  for (int round = 0; round < 8; ++round) {
    const IcuText text(65001, "en_US");
    std::vector<std::string> second_keys;
    std::thread second([&] { second_keys = keys(text); });
    const std::vector<std::string> first_keys = keys(text);
    second.join();
    EXPECT_EQ(first_keys, alone) << "round " << round;
    EXPECT_EQ(second_keys, alone) << "round " << round;
  }
}

TEST(IcuTextThreadTest, TwoThreadsLearningAtOnceGetWhatOneGetsAlone) {
  std::vector<std::string> names(1, "");
  for (UChar32 c = 0x80; c < 0x10000; ++c) {
    if (U_IS_SURROGATE(c)) continue;
    if (names.back().size() >= 40) names.emplace_back();
    uint8_t utf8[4];
    int32_t at = 0;
    U8_APPEND_UNSAFE(utf8, at, c);
    names.back().append(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(at));
  }
  using Answers = std::vector<std::pair<NameForm, std::string>>;
  auto convert = [&](const IcuText& text, bool backwards) {
    Answers answers(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::size_t at = backwards ? names.size() - 1 - i : i;
      answers[at].first = text.DiskNameToText(names[at], &answers[at].second);
    }
    return answers;
  };
  const Answers alone = convert(IcuText(932, "ja_JP"), false);
  for (int round = 0; round < 4; ++round) {
    const IcuText text(932, "ja_JP");
    Answers backwards;
    std::thread second([&] { backwards = convert(text, true); });
    const Answers forwards = convert(text, false);
    second.join();
    EXPECT_TRUE(forwards == alone) << "round " << round;
    EXPECT_TRUE(backwards == alone) << "round " << round;
  }
}

TEST(ConversionTest, NamesRoundTripOrStayAsTheyAre) {
  IcuText cp932(932, "ja");
  std::string text;
  EXPECT_EQ(cp932.DiskNameToText("曲.BMS", &text), NameForm::kExact);
  EXPECT_EQ(text, "\x8B\xC8.BMS");
  EXPECT_EQ(cp932.TextToDiskName(text), "曲.BMS");
  // Hangul has no place in code page 932, so the name cannot survive the conversion.
  EXPECT_EQ(cp932.DiskNameToText("한.bms", &text), NameForm::kLossy);
  // These bytes are not valid UTF-8, so the disk name is handed over unchanged, even though they
  // would be valid Shift-JIS.
  EXPECT_EQ(cp932.DiskNameToText("\x8B\xC8.bms", &text), NameForm::kRaw);
  EXPECT_EQ(text, "\x8B\xC8.bms");
  EXPECT_EQ(cp932.FromUtf8("ファイル"), "\x83\x74\x83\x40\x83\x43\x83\x8B");
  EXPECT_EQ(cp932.ToUtf8("\x83\x74\x83\x40\x83\x43\x83\x8B"), "ファイル");

  IcuText utf8(65001, "");
  EXPECT_EQ(utf8.DiskNameToText("\xFF.bms", &text), NameForm::kRaw);
  EXPECT_EQ(text, "\xFF.bms");
  // Unlike DiskNameToText, ToUtf8 replaces a bad byte, here with U+FFFD.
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
  // An errno without a mapping must not come out as a listed code. Passing the number straight
  // through would break this: EIO is 5 on Linux, which would read as access denied. The skipped
  // values are the ones allowed to yield a listed code.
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
