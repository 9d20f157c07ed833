#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace lumwick::posix {

// How a batch of file heads is read: handed to the device together through io_uring, or
// one read after another.
enum class HeadReadWay { kTogether, kOneByOne };

// Reads the first bytes of many open files. Together, the whole batch goes to the kernel in
// one system call and the thread waits once for all of it, where one read after another
// costs a call, a sleep and a wake-up each: on a virtual disk above all, the processor's
// share of a small read costs far more than the read. Where io_uring cannot be had (an
// older kernel, or one that forbids it, as many containers do), and after anything
// unexpected from it, one pread after another. For one thread at a time.
class HeadReads {
 public:
  // `batch`: the most descriptors one Read is given.
  HeadReads(HeadReadWay way, std::size_t batch);
  ~HeadReads();
  HeadReads(const HeadReads&) = delete;
  HeadReads& operator=(const HeadReads&) = delete;

  bool together() const { return ring_ != nullptr; }

  // Reads up to `size` bytes (at most 4096) from the start of each of `files`, regular files
  // open for reading; every read has ended when it returns. Nothing is reported.
  void Read(std::span<const int> files, std::size_t size);

 private:
  struct Ring;
  bool ReadTogether(std::span<const int> files, std::size_t size);

  std::unique_ptr<Ring> ring_;
};

}  // namespace lumwick::posix
