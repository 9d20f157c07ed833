#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace lumwick {

// A platform's text services (`Text`) for code pages other than its own, as DecodeExactly is
// asked for them: each made at the first call for its code page, under the lock, and then
// used as the platform's own is, by any thread.
template <class Text>
class OtherCodePages {
 public:
  // The text services of `code_page_id`; `make(code_page_id)` makes them the first time.
  template <class Make>
  const Text& For(int code_page_id, Make&& make) const {
    std::lock_guard<std::mutex> lock(lock_);
    std::unique_ptr<Text>& made = made_[code_page_id];
    if (!made) made = make(code_page_id);
    return *made;
  }

 private:
  mutable std::mutex lock_;
  mutable std::map<int, std::unique_ptr<Text>> made_;
};

}  // namespace lumwick
