/*
 * Turns a path in code page bytes into one on disk, a component at a time from the left. The split
 * yields views into the caller's bytes; each is converted to a disk name and tried as it stands,
 * and only a miss costs a scan of the directory resolved so far. Each step builds on the spelling
 * chosen before it.
 */
#include "platform/posix/path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/posix/icu_text.h"

namespace lumwick::posix {

namespace {

// Asks about the entry itself, so a dangling link counts as present and keeps its exact name.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `directory` whose name folds like `name`; the least such name in byte order
// when there are several (case twins), so the choice is the same every time.
bool FindCaseBlind(const IcuText& text, const std::string& directory, const std::string& name,
                   std::string* found) {
  // An empty directory is the start of a relative path: the current directory is searched.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "." : directory.c_str()),
                                          closedir);
  if (!dir) return false;
  const std::string wanted = text.FoldDiskName(name);
  bool any = false;
  while (dirent* entry = readdir(dir.get())) {
    std::string candidate = entry->d_name;
    if (text.FoldDiskName(candidate) != wanted) continue;
    if (!any || candidate < *found) *found = candidate;
    any = true;
  }
  return any;
}

}  // namespace

std::vector<std::string_view> SplitPath(const CodePage& code_page, std::string_view path,
                                        bool* absolute) {
  std::vector<std::string_view> components;
  *absolute = false;
  std::size_t start = 0;
  // Runs one past the last byte so that the end closes a component too: "a//b" yields "a" at 1,
  // nothing at 2 and "b" at 4.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    bool separator =
        i == path.size() || path[i] == '/' || (path[i] == '\\' && !IsTrailByte(code_page, path, i));
    if (!separator) continue;
    if (i == 0 && i < path.size()) *absolute = true;
    if (i > start) components.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return components;
}

ResolvedPath ResolvePath(const IcuText& text, std::string_view path) {
  if (path.empty()) return {"", false};  // names nothing, not the current directory
  bool absolute = false;
  std::vector<std::string_view> components = SplitPath(text.code_page(), path, &absolute);
  ResolvedPath resolved;
  std::string& out = resolved.path;
  if (absolute) out = "/";
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::string name = text.TextToDiskName(components[i]);
    // Taken before the slash is added: for "Songs/A.txt", stored as "songs/a.txt", the searches
    // are in "" and then "songs".
    std::string directory = out;
    if (!out.empty() && out.back() != '/') out += '/';
    std::string exact = out + name;
    if (Exists(exact) || name == "." || name == "..") {
      out = exact;
    } else {
      std::string found;
      if (!FindCaseBlind(text, directory, name, &found)) found = name;
      out += found;
    }
    // The last component is not checked, so a file yet to be created leaves this true.
    if (i + 1 < components.size() && !IsDirectory(out)) resolved.parent_exists = false;
  }
  if (out.empty()) out = "/";  // only separators
  return resolved;
}

}  // namespace lumwick::posix
