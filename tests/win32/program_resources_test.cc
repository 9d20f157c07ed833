// What Explorer and the loader read from the two programs' resources: the version block
// (the file's properties) and the manifest.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "wide.h"

namespace lumwick {
namespace {

using testing::Wide;

// The path is UTF-8 and goes through Wide before Windows gets it. The internal name is kept per
// program because it is the one string the two blocks don't share.
struct Program {
  const char* path;
  const wchar_t* internal_name;
};

// The window program joins only in builds that define its path. Without it the tests still check
// the command line program, but there is no second block to compare.
std::vector<Program> Programs() {
  std::vector<Program> programs = {{LUMWICK_CLI_PATH, L"lumwick-cli"}};
#ifdef LUMWICK_WINDOW_PATH
  programs.push_back({LUMWICK_WINDOW_PATH, L"Lumwick"});
#endif
  return programs;
}

// The four numbers of a version "1.2.0.6".
std::vector<unsigned> VersionNumbers(const std::string& text) {
  std::vector<unsigned> numbers;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, '.');) numbers.push_back(std::stoul(part));
  return numbers;
}

// Owns a copy of a file's version resource. What Fixed() returns points into that copy, so it must
// not outlive the block.
class VersionBlock {
 public:
  explicit VersionBlock(const std::wstring& path) {
    DWORD ignored = 0;
    // The size comes first, then the data. If either call fails, data_ stays empty, which
    // present() reports; ask it before any query.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool present() const { return !data_.empty(); }

  const VS_FIXEDFILEINFO* Fixed() const {
    return static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", sizeof(VS_FIXEDFILEINFO)));
  }
  std::vector<WORD> Translation() const {
    const auto* words = static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", 4));
    return words == nullptr ? std::vector<WORD>{} : std::vector<WORD>{words[0], words[1]};
  }
  std::wstring String(const std::wstring& name) const {
    UINT length = 0;
    void* value = nullptr;
    // The eight hex digits are the language and code page that Translation() is expected to
    // return, written as one.
    const std::wstring key = L"\\StringFileInfo\\041103A4\\" + name;
    if (!VerQueryValueW(data_.data(), key.c_str(), &value, &length) || value == nullptr) {
      // A marker rather than an empty text, so a missing string can be told from an empty one.
      return L"(none)";
    }
    // The length counts characters and may include the closing null, which would spoil the
    // comparisons, so trailing nulls are cut.
    std::wstring text(static_cast<const wchar_t*>(value), length);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }

 private:
  // A value shorter than the caller will read counts as missing.
  const void* Query(const wchar_t* key, UINT at_least) const {
    UINT length = 0;
    void* value = nullptr;
    if (!VerQueryValueW(data_.data(), key, &value, &length) || length < at_least) return nullptr;
    return value;
  }
  std::vector<char> data_;
};

TEST(ProgramResourcesTest, BothProgramsCarryTheSameVersionBlock) {
  const std::vector<unsigned> version = VersionNumbers(LUMWICK_VERSION);
  // Must stop the test here, since the parts are indexed below.
  ASSERT_EQ(version.size(), 4u);
  const std::wstring keys[] = {L"CompanyName",     L"FileDescription", L"FileVersion",
                               L"LegalTrademarks", L"ProductName",     L"ProductVersion"};
  std::vector<std::wstring> first;
  for (const Program& program : Programs()) {
    SCOPED_TRACE(program.path);
    const VersionBlock block(Wide(program.path));
    ASSERT_TRUE(block.present()) << "no version block: " << GetLastError();
    const VS_FIXEDFILEINFO* fixed = block.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, version[0] << 16 | version[1]);
    EXPECT_EQ(fixed->dwFileVersionLS, version[2] << 16 | version[3]);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(block.Translation(), (std::vector<WORD>{0x0411, 0x03A4}));
    EXPECT_EQ(block.String(L"FileVersion"), Wide(LUMWICK_VERSION));
    EXPECT_EQ(block.String(L"ProductName"), L"Lumwick");
    EXPECT_EQ(block.String(L"InternalName"), program.internal_name);
    std::vector<std::wstring> values;
    for (const std::wstring& key : keys) values.push_back(block.String(key));
    // The first program's values become the reference for the next.
    if (first.empty()) {
      first = values;
    } else {
      EXPECT_EQ(values, first) << "the two programs' version blocks differ";
    }
  }
}

TEST(ProgramResourcesTest, BothProgramsCarryAManifestForLongPathsWithoutACodePage) {
  for (const Program& program : Programs()) {
    SCOPED_TRACE(program.path);
    // Mapped as data only, so none of the program's code runs.
    HMODULE module = LoadLibraryExW(Wide(program.path).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << GetLastError();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no process manifest";
    HGLOBAL loaded = LoadResource(module, found);
    ASSERT_NE(loaded, nullptr);
    // Copied with its explicit size, as a resource needs no closing null, and before FreeLibrary
    // unmaps it.
    const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                               SizeofResource(module, found));
    FreeLibrary(module);
    // The tag is left open so that attributes such as a namespace may follow the name.
    EXPECT_NE(manifest.find("<longPathAware"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos) << manifest;
    EXPECT_EQ(manifest.find("<activeCodePage"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("version=\"" LUMWICK_VERSION "\""), std::string::npos) << manifest;
  }
}

}  // namespace
}  // namespace lumwick
