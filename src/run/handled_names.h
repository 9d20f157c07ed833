#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "platform/word_hash.h"

namespace lumwick {

// The names under which a walk has handled a chart in one directory, each kept once: a set of
// a directory's keys, asked about every entry the directory lists. A few dozen names at most,
// as a rule, made and let go of with the directory: they are kept in a table of open
// addressing, their bytes in `pool`, so that a name costs one allocation from the pool and a
// question none.
class HandledNames {
 public:
  explicit HandledNames(std::pmr::memory_resource* pool) : pool_(pool), slots_(pool) {}

  bool Holds(std::string_view key) const { return Holds(key, HashOf(key)); }
  // The same, `hash` being HashOf(key): a caller that asks of a name and then adds it hashes
  // it once.
  bool Holds(std::string_view key, std::size_t hash) const {
    if (count_ == 0) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask; slots_[slot].bytes != nullptr; slot = (slot + 1) & mask) {
      if (slots_[slot].Is(hash, key)) return true;
    }
    return false;
  }

  // Keeps `key`; false where it was kept already.
  bool Add(std::string_view key) { return Add(key, HashOf(key)); }
  bool Add(std::string_view key, std::size_t hash) {
    // At most half full, so that a search ends within a slot or two.
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (; slots_[slot].bytes != nullptr; slot = (slot + 1) & mask) {
      if (slots_[slot].Is(hash, key)) return false;
    }
    // One byte at least, so that an empty name has bytes of its own, and its slot is taken.
    char* kept = static_cast<char*>(pool_->allocate(std::max<std::size_t>(key.size(), 1), 1));
    std::copy(key.begin(), key.end(), kept);
    slots_[slot] = {kept, static_cast<uint32_t>(key.size()), static_cast<uint32_t>(hash)};
    ++count_;
    return true;
  }

  static std::size_t HashOf(std::string_view key) { return HashOfBytes(key); }

 private:
  struct Held {
    const char* bytes = nullptr;  // none: an empty slot
    uint32_t size = 0;
    uint32_t hash = 0;  // the first bits of the key's hash
    bool Is(std::size_t key_hash, std::string_view key) const {
      return hash == static_cast<uint32_t>(key_hash) && std::string_view(bytes, size) == key;
    }
  };
  void Grow() {
    // Room for 32 names at first: most folders hold fewer charts, and never grow it.
    std::pmr::vector<Held> grown(std::max<std::size_t>(64, 2 * slots_.size()), pool_);
    const std::size_t mask = grown.size() - 1;
    for (const Held& held : slots_) {
      if (held.bytes == nullptr) continue;
      std::size_t slot = held.hash & mask;
      while (grown[slot].bytes != nullptr) slot = (slot + 1) & mask;
      grown[slot] = held;
    }
    slots_.swap(grown);
  }

  std::pmr::memory_resource* pool_;
  std::pmr::vector<Held> slots_;  // a power of two of them, or none
  std::size_t count_ = 0;
};

}  // namespace lumwick
