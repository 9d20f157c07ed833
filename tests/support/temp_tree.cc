#include "support/temp_tree.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lumwick::testing {

namespace fs = std::filesystem;

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "lumwick-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  root_ = pattern;
}

TempTree::~TempTree() {
  // Give back write and search rights taken away by a test, so everything can go.
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root_, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0755);
  }
  chmod(root_.c_str(), 0755);
  fs::remove_all(root_, error);
}

void TempTree::Write(const std::string& relative, const std::string& bytes) const {
  fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void TempTree::MakeDir(const std::string& relative) const {
  fs::create_directories(Path(relative));
}

void TempTree::Symlink(const std::string& target, const std::string& relative) const {
  fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  if (symlink(target.c_str(), path.c_str()) != 0) ADD_FAILURE() << "cannot link " << path;
}

std::string TempTree::Read(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempTree::Exists(const std::string& relative) const {
  struct stat st;
  return lstat(Path(relative).c_str(), &st) == 0;
}

std::map<std::string, std::string> TempTree::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    std::string relative = fs::relative(entry.path(), root_).string();
    if (entry.is_symlink()) {
      files[relative] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      files[relative] = "<dir>";
    } else {
      files[relative] = Read(relative);
    }
  }
  return files;
}

std::string Chart(const std::string& level_line) {
  return "#PLAYER 1\r\n#GENRE test\r\n#TITLE test\r\n#BPM 150\r\n" + level_line +
         "\r\n#RANK 2\r\n#WAV01 a.wav\r\n#00111:01\r\n";
}

}  // namespace lumwick::testing
