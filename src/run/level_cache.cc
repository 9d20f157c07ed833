#include "run/level_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lumwick {

namespace {

constexpr char kMagic[] = "LWLEVELS";  // 8 bytes, without the terminating zero
// 2: records keyed by place and identity (1: by identity alone, no longer read).
constexpr uint32_t kVersion = 2;
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8;
constexpr std::size_t kRecordSize = 16;
constexpr uint32_t kLevelLine = 1;
// A file changed within this long before the run began may change again within the same
// tick of its file system's clock (two seconds on FAT) without its identity showing it.
constexpr int64_t kClockTickNs = 2'000'000'000;

// splitmix64's finaliser: every bit of the input reaches every bit of the output.
uint64_t Mix(uint64_t value) {
  value ^= value >> 30;
  value *= 0xbf58476d1ce4e5b9ULL;
  value ^= value >> 27;
  value *= 0x94d049bb133111ebULL;
  value ^= value >> 31;
  return value;
}

uint64_t Combine(uint64_t hash, uint64_t value) { return Mix(hash ^ Mix(value + hash)); }

// The bytes taken eight at a time, each word read with its first byte highest, and the last
// bytes, fewer than eight, as one more word (zero where there are none), then the length.
uint64_t HashBytes(std::string_view bytes) {
  uint64_t hash = 0x6c776c6576656c73ULL;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  for (; end - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    hash = Combine(hash, word);
  }
  uint64_t word = 0;
  for (; at != end; ++at) word = (word << 8) | static_cast<unsigned char>(*at);
  return Combine(Combine(hash, word), bytes.size());
}

// The key of a place and an identity: equal ones give equal keys, and different ones equal
// keys with a chance of one in 2^64.
uint64_t KeyOf(std::string_view place, const FileIdentity& id) {
  uint64_t hash = Combine(HashBytes(place), id.device);
  hash = Combine(hash, id.file);
  hash = Combine(hash, id.size);
  hash = Combine(hash, static_cast<uint64_t>(id.modified_ns));
  return Combine(hash, static_cast<uint64_t>(id.changed_ns));
}

// Little-endian, whatever the machine: a cache file means the same on every machine.
void Put(std::string* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

uint64_t Get(std::string_view in, std::size_t at, int bytes) {
  uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, in.data() + at, static_cast<std::size_t>(bytes));
    return value;
  }
  for (int i = 0; i < bytes; ++i) {
    value |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  }
  return value;
}

}  // namespace

LevelCache::LevelCache(std::string_view game_dir, int64_t run_started_ns)
    : directory_key_(HashBytes(game_dir)), trusted_before_ns_(run_started_ns - kClockTickNs) {}

bool LevelCache::Load(std::string_view bytes) {
  loaded_.clear();
  found_.clear();
  bucket_at_.clear();
  bucket_bits_ = 0;
  if (bytes.size() < kHeaderSize + 8 || bytes.substr(0, 8) != std::string_view(kMagic, 8) ||
      Get(bytes, 8, 4) != kVersion || Get(bytes, 12, 4) != kRecordSize ||
      Get(bytes, 16, 8) != directory_key_) {
    return false;
  }
  const uint64_t count = Get(bytes, 24, 8);
  if (count > (bytes.size() - kHeaderSize - 8) / kRecordSize ||
      bytes.size() != kHeaderSize + count * kRecordSize + 8 ||
      Get(bytes, bytes.size() - 8, 8) != HashBytes(bytes.substr(0, bytes.size() - 8))) {
    return false;
  }
  loaded_.reserve(count);
  for (std::size_t at = kHeaderSize; at + 8 < bytes.size(); at += kRecordSize) {
    loaded_.push_back({Get(bytes, at, 8), static_cast<int32_t>(Get(bytes, at + 8, 4)),
                       static_cast<uint32_t>(Get(bytes, at + 12, 4))});
  }
  if (!std::is_sorted(loaded_.begin(), loaded_.end(),
                      [](const Record& a, const Record& b) { return a.key < b.key; })) {
    loaded_.clear();
    return false;
  }
  found_.assign(loaded_.size(), false);
  // About four records to a bucket.
  bucket_bits_ = 0;
  while (bucket_bits_ < 32 && (std::size_t{1} << bucket_bits_) * 4 < loaded_.size()) {
    ++bucket_bits_;
  }
  bucket_at_.assign((std::size_t{1} << bucket_bits_) + 1, 0);
  for (const Record& record : loaded_) ++bucket_at_[BucketOf(record.key) + 1];
  for (std::size_t bucket = 1; bucket < bucket_at_.size(); ++bucket) {
    bucket_at_[bucket] += bucket_at_[bucket - 1];
  }
  return true;
}

std::optional<LevelCache::Level> LevelCache::Find(std::string_view place,
                                                  const FileIdentity& identity) {
  if (loaded_.empty()) return std::nullopt;
  const uint64_t key = KeyOf(place, identity);
  const std::size_t bucket = BucketOf(key);
  const auto end = loaded_.begin() + bucket_at_[bucket + 1];
  auto at = std::lower_bound(loaded_.begin() + bucket_at_[bucket], end, key,
                             [](const Record& record, uint64_t k) { return record.key < k; });
  if (at == end || at->key != key) return std::nullopt;
  found_[static_cast<std::size_t>(at - loaded_.begin())] = true;
  return Level{at->level, (at->flags & kLevelLine) != 0};
}

void LevelCache::Learn(std::string_view place, const FileIdentity& identity, Level level) {
  if (identity.modified_ns >= trusted_before_ns_ || identity.changed_ns >= trusted_before_ns_) {
    return;
  }
  learned_.push_back({KeyOf(place, identity), level.level, level.level_line ? kLevelLine : 0});
}

bool LevelCache::WorthWriting() const {
  const auto unmatched = std::count(found_.begin(), found_.end(), false);
  return !learned_.empty() || static_cast<std::size_t>(unmatched) * 2 > found_.size();
}

std::string LevelCache::Serialize() const {
  std::vector<Record> records = learned_;
  for (std::size_t i = 0; i < loaded_.size(); ++i) {
    if (found_[i]) records.push_back(loaded_[i]);
  }
  std::sort(records.begin(), records.end(),
            [](const Record& a, const Record& b) { return a.key < b.key; });
  // A file met twice (through two links) is one record.
  records.erase(std::unique(records.begin(), records.end(),
                            [](const Record& a, const Record& b) { return a.key == b.key; }),
                records.end());
  std::string out(kMagic, 8);
  Put(&out, kVersion, 4);
  Put(&out, kRecordSize, 4);
  Put(&out, directory_key_, 8);
  Put(&out, records.size(), 8);
  for (const Record& record : records) {
    Put(&out, record.key, 8);
    Put(&out, static_cast<uint32_t>(record.level), 4);
    Put(&out, record.flags, 4);
  }
  Put(&out, HashBytes(out), 8);
  return out;
}

std::string LevelCache::FileName(std::string_view game_dir) {
  static constexpr char kHex[] = "0123456789abcdef";
  uint64_t key = HashBytes(game_dir);
  std::string name;
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(key >> shift) & 0xF];
  return name + ".levels";
}

}  // namespace lumwick
