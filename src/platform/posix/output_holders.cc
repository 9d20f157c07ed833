#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/nearest_directory.h"
#include "platform/system.h"

namespace lumwick {

namespace {

// `path` without its last name ("a/b/" gives "a"); empty where nothing is left to take.
std::string ParentOf(const std::string& path) {
  std::size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return {};  // "/" itself, or nothing
  std::size_t slash = path.rfind('/', end);
  if (slash == std::string::npos) return path == "." ? std::string() : std::string(".");
  std::size_t keep = path.find_last_not_of('/', slash);
  return keep == std::string::npos ? "/" : path.substr(0, keep + 1);
}

// The directory at the real path `real` (no link on its way) and each of its parents up to
// the root, by the names of that path.
void AddChain(std::string real, OutputHolders* holders) {
  std::vector<HoldingDirectory> chain;
  for (;;) {
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      holders->whole = false;
      break;
    }
    const std::size_t slash = real.rfind('/');
    chain.push_back(
        {DirectoryIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)},
         slash == std::string::npos ? std::string() : real.substr(slash + 1)});
    if (real == "/") break;
    real = ParentOf(real);
  }
  holders->chains.push_back(std::move(chain));
}

// The directory `path` names, or the nearest one above it that exists, with its parents.
void AddNearestDirectory(std::string path, OutputHolders* holders) {
  TakeNearestDirectory(std::move(path), ParentOf, [holders](const std::string& at) {
    char* real = realpath(at.c_str(), nullptr);
    if (real == nullptr) return false;
    const std::string directory(real);
    std::free(real);
    struct stat st;
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    AddChain(directory, holders);
    return true;
  });
}

}  // namespace

OutputHolders HoldersOfOutput(const std::string& path) {
  OutputHolders holders;
  if (path.empty()) return holders;
  AddNearestDirectory(path, &holders);
  // A file that exists, reached through whatever links: where it really lies.
  if (char* real = realpath(path.c_str(), nullptr)) {
    const std::string file(real);
    std::free(real);
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      AddNearestDirectory(ParentOf(file), &holders);
    }
  }
  return holders;
}

std::string OutputPathFromUtf8(std::string_view utf8) { return Utf8ToTerminal(utf8); }

}  // namespace lumwick
