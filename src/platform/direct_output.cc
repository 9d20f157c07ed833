/*
 * Wraps an already open stream as an OutputFile whose Commit only flushes it, returning an empty
 * string on success.
 */
#include "platform/direct_output.h"

#include <cerrno>
#include <cstring>

namespace lumwick {

namespace {

class DirectOutput : public OutputFile {
 public:
  explicit DirectOutput(std::unique_ptr<std::ofstream> stream) : stream_(std::move(stream)) {}
  std::ostream& stream() override { return *stream_; }
  std::string Commit() override {
    // Cleared so that an older error is not reported; a flush that fails with errno still 0 gets
    // the fixed text.
    errno = 0;
    if (stream_->flush()) return {};
    return errno != 0 ? std::strerror(errno) : "cannot be written";
  }

 private:
  std::unique_ptr<std::ofstream> stream_;
};

}  // namespace

std::unique_ptr<OutputFile> MakeDirectOutput(std::unique_ptr<std::ofstream> stream) {
  return std::make_unique<DirectOutput>(std::move(stream));
}

}  // namespace lumwick
