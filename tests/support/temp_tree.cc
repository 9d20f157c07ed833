/*
 * Gives a test its own directory with a unique name, works on files in it by relative path, and
 * deletes it in the destructor. Relative paths go through Path, which puts the root in front, and
 * then through ToPath, which makes them file system paths. Snapshot turns the tree back into
 * relative names, so a test can compare all of it at once.
 */
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumwick::testing {

namespace fs = std::filesystem;

namespace {

// Paths in tests are UTF-8 on every system.
fs::path ToPath(const std::string& utf8) {
  // char8_t text is taken as UTF-8 everywhere, while a plain std::string would be read in the ANSI
  // code page on Windows.
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string FromPath(const fs::path& path) {
  std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

}  // namespace

TempTree::TempTree() {
#ifdef _WIN32
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
    fs::path path =
        fs::temp_directory_path() / ("lumwick-test-" + std::to_string(random() % 1000000007));
    std::error_code error;
    // create_directory returns false for a directory that already exists, so another run's folder
    // is not taken over; the next attempt draws a new number.
    if (fs::create_directory(path, error)) root_ = FromPath(path);
  }
  if (root_.empty()) ADD_FAILURE() << "cannot make a temporary directory";
#else
  std::string pattern = (fs::temp_directory_path() / "lumwick-test-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's, so the pattern becomes the root's path.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  root_ = pattern;
#endif
}

TempTree::~TempTree() {
  // Give back the rights (on Windows: clear the read-only attribute) that a test took away,
  // so everything can go.
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(ToPath(root_), error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
#ifdef _WIN32
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    // The iterator opens a directory only on the increment after visiting it, so the rights given
    // back here let the walk go down into it. Links are left out because chmod follows them and
    // could change something outside the tree.
    if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0755);
#endif
  }
#ifndef _WIN32
  chmod(root_.c_str(), 0755);
#endif
  fs::remove_all(ToPath(root_), error);
}

std::string TempTree::Path(const std::string& relative) const {
  std::string path = root_ + kSeparator + relative;
  if (kSeparator != '/') std::replace(path.begin(), path.end(), '/', kSeparator);
  return path;
}

void TempTree::Write(const std::string& relative, const std::string& bytes) const {
  fs::path path = ToPath(Path(relative));
  fs::create_directories(path.parent_path());
  // Binary mode keeps "\n" from becoming "\r\n" on Windows, so tests can compare exact bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << Path(relative);
}

void TempTree::MakeDir(const std::string& relative) const {
  fs::create_directories(ToPath(Path(relative)));
}

void TempTree::Symlink(const std::string& target, const std::string& relative) const {
  fs::path path = ToPath(Path(relative));
  fs::create_directories(path.parent_path());
  std::error_code error;
  // The target is stored as given, without the root: "../out" in g/link leads from g to out beside
  // it. It need not exist.
  fs::create_symlink(ToPath(target), path, error);
  if (error) ADD_FAILURE() << "cannot link " << Path(relative) << ": " << error.message();
}

// A file that cannot be opened reads as "", the same as an empty one; Exists tells them apart.
std::string TempTree::Read(const std::string& relative) const {
  std::ifstream in(ToPath(Path(relative)), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempTree::Exists(const std::string& relative) const {
  std::error_code error;
  // Looks at the link itself, so a link to nowhere exists.
  return fs::symlink_status(ToPath(Path(relative)), error).type() != fs::file_type::not_found &&
         !error;
}

std::map<std::string, std::string> TempTree::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(ToPath(root_))) {
    std::u8string generic = entry.path().lexically_relative(ToPath(root_)).generic_u8string();
    std::string relative(generic.begin(), generic.end());
    // Links are tested first because is_directory follows them and would show a link to a folder
    // as "<dir>".
    if (entry.is_symlink()) {
      files[relative] = "-> " + FromPath(fs::read_symlink(entry.path()));
    } else if (entry.is_directory()) {
      files[relative] = "<dir>";
    } else {
      files[relative] = Read(relative);
    }
  }
  return files;
}

// The level line comes without its line end, which is added here.
std::string Chart(const std::string& level_line) {
  return "#PLAYER 1\r\n#GENRE test\r\n#TITLE test\r\n#BPM 150\r\n" + level_line +
         "\r\n#RANK 2\r\n#WAV01 a.wav\r\n#00111:01\r\n";
}

}  // namespace lumwick::testing
