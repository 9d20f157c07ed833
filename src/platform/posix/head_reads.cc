#include "platform/posix/head_reads.h"

#include <liburing.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace lumwick::posix {

namespace {
constexpr std::size_t kHead = 4096;
}  // namespace

struct HeadReads::Ring {
  io_uring ring;
  std::size_t batch = 0;
  std::vector<char> buffers;  // a head for each read under way
};

HeadReads::HeadReads(HeadReadWay way, std::size_t batch) {
  if (way != HeadReadWay::kTogether || batch == 0) return;
  auto ring = std::make_unique<Ring>();
  if (io_uring_queue_init(static_cast<unsigned>(batch), &ring->ring, 0) != 0) return;
  ring->batch = batch;
  ring->buffers.resize(batch * kHead);
  ring_ = std::move(ring);
}

HeadReads::~HeadReads() {
  if (ring_) io_uring_queue_exit(&ring_->ring);
}

void HeadReads::Read(std::span<const int> files, std::size_t size) {
  size = std::min(size, kHead);
  if (ring_ && files.size() <= ring_->batch && ReadTogether(files, size)) return;
  char buffer[kHead];
  for (int file : files) {
    while (pread(file, buffer, size, 0) < 0 && errno == EINTR) {
    }
  }
}

bool HeadReads::ReadTogether(std::span<const int> files, std::size_t size) {
  io_uring* ring = &ring_->ring;
  for (std::size_t i = 0; i < files.size(); ++i) {
    io_uring_sqe* sqe = io_uring_get_sqe(ring);
    io_uring_prep_read(sqe, files[i], ring_->buffers.data() + i * kHead,
                       static_cast<unsigned>(size), 0);
  }
  int submitted;
  do {
    submitted = io_uring_submit(ring);
  } while (submitted == -EINTR);
  // Every read sent must have ended before its file is closed and its buffer used again.
  int ended = 0;
  while (ended < submitted) {
    io_uring_cqe* cqe;
    int result = io_uring_wait_cqe(ring, &cqe);
    if (result == -EINTR) continue;
    if (result != 0) break;
    io_uring_cqe_seen(ring, cqe);
    ++ended;
  }
  if (submitted == static_cast<int>(files.size()) && ended == submitted) return true;
  // Reads may still be under way, or waiting to be sent with the next batch: the ring and
  // its buffers are let go of for good, never freed, and reads go one by one from now on.
  // The caller's reads that did not end are read again by the fallback; they only warm.
  (void)ring_.release();
  return false;
}

}  // namespace lumwick::posix
