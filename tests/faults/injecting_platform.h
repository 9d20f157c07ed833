#pragma once

// The real platform with faults injected by an Injector, which sees every listing, open,
// read and rename and decides, call by call, whether it fails.

#include <memory>
#include <string>

#include "platform/platform.h"

namespace lumwick::faults {

class Injector {
 public:
  virtual ~Injector() = default;
  // `where`: the path given to the platform for a top listing, or the entry's listed name.
  virtual bool RefuseListing(const std::string& /*where*/) { return false; }
  // True to end the listing of `directory` (the name it was opened by) before `index`.
  virtual bool BreakListing(const std::string& /*directory*/, int /*index*/) { return false; }
  // Called with every entry a listing hands out.
  virtual void Listed(const DirEntry&) {}
  virtual void BeforeOpen(const DirEntry&) {}
  // A code to fail the open with, or 0.
  virtual int OpenError(const DirEntry&) { return 0; }
  // A code to fail the `index`-th read of the chart with, or 0.
  virtual int ReadError(const DirEntry&, int /*index*/) { return 0; }
  // A reason to refuse the rename with, or empty to let it through.
  virtual std::string RefuseRename(const DirEntry&, const std::string&) { return {}; }
};

class InjectingPlatform : public ForwardingPlatform {
 public:
  InjectingPlatform(Platform& inner, Injector& injector)
      : ForwardingPlatform(inner), injector_(injector) {}
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override;

 private:
  Injector& injector_;
};

}  // namespace lumwick::faults
