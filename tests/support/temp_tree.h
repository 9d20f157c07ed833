#pragma once

#include <map>
#include <string>

namespace lumwick::testing {

// A real directory under the system's temporary folder, removed with everything in it when
// the object goes. Relative paths use "/"; paths are UTF-8, and full paths use the system's
// separator.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const;

  // Writes a file, making the directories on its way.
  void Write(const std::string& relative, const std::string& bytes) const;
  void MakeDir(const std::string& relative) const;
  void Symlink(const std::string& target, const std::string& relative) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Every file below the root, by relative path, with its content ("<dir>" for
  // directories, "-> target" for links).
  std::map<std::string, std::string> Snapshot() const;

 private:
  std::string root_;
};

// A chart's bytes with the given level line after a few header lines, as real charts have.
std::string Chart(const std::string& level_line);

}  // namespace lumwick::testing
