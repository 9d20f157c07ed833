#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace lumwick::testing {

// A chart held in memory, handed out in blocks no larger than `block`; optionally failing
// with `error` once `fail_after` bytes have been read.
class MemoryFile : public InputFile {
 public:
  explicit MemoryFile(std::string bytes, std::size_t block = 4096, int error = 0,
                      std::size_t fail_after = 0)
      : bytes_(std::move(bytes)), block_(block), error_(error), fail_after_(fail_after) {}

  ReadResult Read(char* buffer, std::size_t size) override {
    if (error_ != 0 && at_ >= fail_after_) return {0, error_};
    std::size_t n = std::min({size, block_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return {n, 0};
  }
  std::size_t bytes_read() const { return at_; }

 private:
  std::string bytes_;
  std::size_t block_;
  int error_;
  std::size_t fail_after_;
  std::size_t at_ = 0;
};

}  // namespace lumwick::testing
