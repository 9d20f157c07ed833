/*
 * Wraps an open file stream as an OutputFile in one of two ways. The direct one only flushes; the
 * replacing one closes the stream, then has a callback put the finished file in place, and its
 * destructor runs a second callback to discard the file if that did not succeed. In both, Commit
 * returns an empty string on success.
 */
#include "platform/stream_output.h"

#include <cerrno>
#include <cstring>

namespace lumwick {

namespace {

class DirectOutput : public OutputFile {
 public:
  explicit DirectOutput(std::unique_ptr<std::ofstream> stream) : stream_(std::move(stream)) {}
  std::ostream& stream() override { return *stream_; }
  std::string Commit() override {
    // Cleared so that an error from earlier, unrelated work is not given as the reason; a stream
    // can also fail without setting errno, hence the general words.
    errno = 0;
    if (stream_->flush()) return {};
    return errno != 0 ? std::strerror(errno) : "cannot be written";
  }

 private:
  std::unique_ptr<std::ofstream> stream_;
};

class ReplacingOutput : public OutputFile {
 public:
  ReplacingOutput(std::unique_ptr<std::ofstream> stream, std::function<std::string()> put_in_place,
                  std::function<void()> discard)
      : stream_(std::move(stream)),
        put_in_place_(std::move(put_in_place)),
        discard_(std::move(discard)) {}
  ~ReplacingOutput() override {
    if (committed_) return;
    stream_->close();  // Windows removes no file that is still open
    discard_();
  }
  std::ostream& stream() override { return *stream_; }
  std::string Commit() override {
    errno = 0;
    stream_->flush();
    stream_->close();
    // The stream's failure bits stay set, so a write that failed long before Commit is caught here
    // too.
    if (stream_->fail()) return errno != 0 ? std::strerror(errno) : "cannot be written";
    std::string failure = put_in_place_();
    // A failed callback leaves this false, so the destructor still discards the new file.
    committed_ = failure.empty();
    return failure;
  }

 private:
  std::unique_ptr<std::ofstream> stream_;
  std::function<std::string()> put_in_place_;
  std::function<void()> discard_;
  bool committed_ = false;
};

}  // namespace

std::unique_ptr<OutputFile> MakeDirectOutput(std::unique_ptr<std::ofstream> stream) {
  return std::make_unique<DirectOutput>(std::move(stream));
}

std::unique_ptr<OutputFile> MakeReplacingOutput(std::unique_ptr<std::ofstream> stream,
                                                std::function<std::string()> put_in_place,
                                                std::function<void()> discard) {
  return std::make_unique<ReplacingOutput>(std::move(stream), std::move(put_in_place),
                                           std::move(discard));
}

}  // namespace lumwick
