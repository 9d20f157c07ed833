#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace lumwick::testing {

// The order in which a listing hands out its entries. File systems list in orders of their own
// (ext4 by a hash seeded per file system, tmpfs by creation and rename), so a test whose
// outcome may depend on the order runs under several.
struct ListingOrder {
  enum class Kind {
    kAsListed,  // as the file system lists it
    kReversed,  // the file system's order, last first
    kShuffled,  // by `seed` alone: the same names come in the same order on any file system
  };
  Kind kind = Kind::kAsListed;
  uint32_t seed = 0;
  std::string Name() const;
};

// The orders a test of one listing runs under: as listed, reversed (so that of any two
// entries each comes first once), and shuffled by a few seeds.
std::vector<ListingOrder> TestOrders();

// What a FaultPlatform does differently from the platform it wraps. Every hook is optional;
// a test may set them after the platform is made, and they apply from then on.
struct Faults {
  // True to refuse listing `where`: the path given for a top listing, or the entry's listed
  // name for a subdirectory.
  std::function<bool(const std::string& where)> refuse_listing;
  // True to make the subdirectory impossible to list.
  std::function<bool(const DirEntry&)> refuse_subdirectory;
  // A code to fail the listing of a subdirectory with, or 0 to list it.
  std::function<int(const DirEntry&)> subdirectory_error;
  // True to end the listing of `directory` (the name it was opened by) before entry `index`.
  std::function<bool(const std::string& directory, int index)> break_listing;
  // The listing of a directory breaks off after this many entries (-1: never).
  int break_listing_after = -1;
  // List no "." and "..", as at a drive's root.
  bool hide_dots = false;
  // The order of every listing (but for what relist_renamed lists again, at its end). A
  // listing in another order than the file system's is read whole when it is opened.
  ListingOrder order;
  // Called with every entry a listing hands out.
  std::function<void(const DirEntry&)> listed;
  // Runs right before a chart is opened (to make it vanish, say).
  std::function<void(const DirEntry&)> before_open;
  // A code to fail the opening of a chart with, or 0 to open it.
  std::function<int(const DirEntry&)> open_error;
  // A code to fail the `index`-th read of the chart with, or 0.
  std::function<int(const DirEntry&, int index)> read_error;
  // A reason to refuse renaming the entry to the name with, or empty to let it through.
  std::function<std::string(const DirEntry&, const std::string&)> refuse_rename;
  // Called with every entry a rename has been made of (the end of a cut-off one too), under
  // its new name.
  std::function<void(const DirEntry&)> renamed;
  // List every renamed entry once more under its new name, as some file systems do.
  bool relist_renamed = false;
  // The kind of file system a directory tells it lies on, from the kind it does lie on (to
  // take a drive for one its kind is not).
  std::function<std::string(const std::string& type)> file_system_type;
  // Fail the whole-file read with this code (0: read it).
  int read_whole_file_error = 0;
};

// Another file system with faults injected where a test asks for them.
class FaultFileSystem : public ForwardingFileSystem {
 public:
  FaultFileSystem(FileSystem& inner, Faults faults)
      : ForwardingFileSystem(inner), faults_(std::move(faults)) {}
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override;
  FileBytes ReadWholeFile(const std::string& path) override;
  Faults& faults() { return faults_; }

 private:
  Faults faults_;
};

// The real platform with its file system's faults injected; text and process as they are.
class FaultPlatform : public ForwardingPlatform {
 public:
  FaultPlatform(Platform& inner, Faults faults)
      : ForwardingPlatform(inner, files_), files_(inner, std::move(faults)) {}
  Faults& faults() { return files_.faults(); }

 private:
  FaultFileSystem files_;
};

// Wraps a directory of the real platform, opened by the name `name`, with the faults.
std::unique_ptr<Directory> WrapDirectory(std::unique_ptr<Directory> inner, std::string name,
                                         const Faults& faults);

}  // namespace lumwick::testing
