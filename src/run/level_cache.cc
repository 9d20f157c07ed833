#include "run/level_cache.h"

#include <algorithm>
#include <cstring>

#include "run/file_checksum.h"

namespace lumwick {

namespace {

constexpr char kMagic[] = "LWLEVELS";  // 8 bytes, without the terminating zero
// 4: checked by FileChecksum (3: with the header's texts, checked by the keys' hash; 2: keyed by
// place and identity, without texts; 1: by identity alone; none read any more).
constexpr uint32_t kVersion = 4;
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8;
constexpr std::size_t kRecordSize = 24;
constexpr uint32_t kLevelLine = 1;
constexpr uint32_t kByteOrderMark = 2;
constexpr uint32_t kLfOnlyLevelLine = 4;
constexpr uint32_t kAbsent = 0xFFFF;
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

uint64_t HashBytes(std::string_view bytes) {
  uint64_t hash = 0x6c776c6576656c73ULL;
  // Eight bytes at a time, each word taken as its bytes in order, the first the highest (so
  // that the value is the same on every machine).
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word = (word << 8) | data[at + i];
    hash = Combine(hash, word);
  }
  uint64_t word = 0;
  for (; at < bytes.size(); ++at) word = (word << 8) | data[at];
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
// Writes `value` at `*at` in `out` (made large enough beforehand), and moves `*at` past it.
void PutAt(std::string* out, std::size_t* at, uint64_t value, int bytes) {
  char* to = out->data() + *at;
  for (int i = 0; i < bytes; ++i) to[i] = static_cast<char>(value >> (8 * i));
  *at += static_cast<std::size_t>(bytes);
}

uint64_t Get(std::string_view in, std::size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  }
  return value;
}

// Appends a chart's texts to `out` (as Record describes them).
void PutTexts(const HeaderTexts& texts, std::string* out) {
  std::size_t at = out->size(), size = 0;
  for (const auto& field : texts.fields) size += 2 + (field ? field->size() : 0);
  out->resize(at + size);
  for (const auto& field : texts.fields) {
    PutAt(out, &at, field ? field->size() : kAbsent, 2);
    if (field) {
      std::memcpy(out->data() + at, field->data(), field->size());
      at += field->size();
    }
  }
}

// The texts `bytes` hold, into `texts`; false where they are not whole.
bool GetTexts(std::string_view bytes, HeaderTexts* texts) {
  std::size_t at = 0;
  for (auto& field : texts->fields) {
    if (at + 2 > bytes.size()) return false;
    const uint64_t size = Get(bytes, at, 2);
    at += 2;
    if (size == kAbsent) {
      field.reset();
      continue;
    }
    if (size > HeaderTexts::kMaxTextSize || size > bytes.size() - at) return false;
    field.emplace(bytes.substr(at, size));
    at += size;
  }
  return at == bytes.size();
}

// Whether `bytes` hold a chart's texts, whole (as GetTexts takes them), without taking them.
bool TextsAreWhole(std::string_view bytes) {
  std::size_t at = 0;
  for (std::size_t f = 0; f < HeaderTexts::kFieldCount; ++f) {
    if (at + 2 > bytes.size()) return false;
    const uint64_t size = Get(bytes, at, 2);
    at += 2;
    if (size == kAbsent) continue;
    if (size > HeaderTexts::kMaxTextSize || size > bytes.size() - at) return false;
    at += size;
  }
  return at == bytes.size();
}

}  // namespace

LevelCache::LevelCache(std::string_view game_dir, int64_t run_started_ns)
    : directory_key_(HashBytes(game_dir)), trusted_before_ns_(run_started_ns - kClockTickNs) {}

bool LevelCache::Load(std::string_view bytes) {
  loaded_.clear();
  loaded_spans_.clear();
  loaded_texts_.clear();
  found_.clear();
  if (bytes.size() < kHeaderSize + 8 + 8 || bytes.substr(0, 8) != std::string_view(kMagic, 8) ||
      Get(bytes, 8, 4) != kVersion || Get(bytes, 12, 4) != kRecordSize ||
      Get(bytes, 16, 8) != directory_key_) {
    return false;
  }
  // The records, then the size of the text part and the text part, then the hash.
  const uint64_t count = Get(bytes, 24, 8);
  if (count > (bytes.size() - kHeaderSize - 16) / kRecordSize) return false;
  const std::size_t texts_size_at = kHeaderSize + count * kRecordSize;
  const uint64_t texts_size = Get(bytes, texts_size_at, 8);
  if (texts_size != bytes.size() - texts_size_at - 16 ||
      Get(bytes, bytes.size() - 8, 8) != FileChecksum(bytes.substr(0, bytes.size() - 8))) {
    return false;
  }
  const std::string_view texts = bytes.substr(texts_size_at + 8, texts_size);
  loaded_.reserve(count);
  loaded_spans_.reserve(count);
  for (std::size_t at = kHeaderSize; at < texts_size_at; at += kRecordSize) {
    const Record record{Get(bytes, at, 8), static_cast<int32_t>(Get(bytes, at + 8, 4)),
                        static_cast<uint32_t>(Get(bytes, at + 12, 4))};
    const TextsSpan span{static_cast<uint32_t>(Get(bytes, at + 16, 4)),
                         static_cast<uint32_t>(Get(bytes, at + 20, 4))};
    if (span.at > texts.size() || span.size > texts.size() - span.at ||
        !TextsAreWhole(texts.substr(span.at, span.size)) ||
        (!loaded_.empty() && loaded_.back().key >= record.key)) {
      loaded_.clear();
      loaded_spans_.clear();
      return false;
    }
    loaded_.push_back(record);
    loaded_spans_.push_back(span);
  }
  loaded_texts_.assign(texts);
  found_.assign(loaded_.size(), false);
  return true;
}

std::optional<LevelCache::Level> LevelCache::Find(std::string_view place,
                                                  const FileIdentity& identity, bool with_texts) {
  const uint64_t key = KeyOf(place, identity);
  auto at = std::lower_bound(loaded_.begin(), loaded_.end(), key,
                             [](const Record& record, uint64_t k) { return record.key < k; });
  if (at == loaded_.end() || at->key != key) return std::nullopt;
  const auto index = static_cast<std::size_t>(at - loaded_.begin());
  found_[index] = true;
  Level level{at->level, (at->flags & kLevelLine) != 0, {}};
  if (with_texts) {
    const TextsSpan span = loaded_spans_[index];
    GetTexts(std::string_view(loaded_texts_).substr(span.at, span.size), &level.texts);
  }
  level.texts.byte_order_mark = (at->flags & kByteOrderMark) != 0;
  level.texts.lf_only_level_line = (at->flags & kLfOnlyLevelLine) != 0;
  return level;
}

void LevelCache::Learn(std::string_view place, const FileIdentity& identity, const Level& level) {
  Learn(place, identity, level.level, level.level_line, level.texts);
}

void LevelCache::Learn(std::string_view place, const FileIdentity& identity, int32_t level,
                       bool level_line, const HeaderTexts& texts) {
  if (identity.modified_ns >= trusted_before_ns_ || identity.changed_ns >= trusted_before_ns_) {
    return;
  }
  const std::size_t at = learned_texts_.size();
  PutTexts(texts, &learned_texts_);
  const uint32_t flags = (level_line ? kLevelLine : 0) |
                         (texts.byte_order_mark ? kByteOrderMark : 0) |
                         (texts.lf_only_level_line ? kLfOnlyLevelLine : 0);
  learned_.push_back({KeyOf(place, identity), level, flags});
  learned_spans_.push_back(
      {static_cast<uint32_t>(at), static_cast<uint32_t>(learned_texts_.size() - at)});
}

bool LevelCache::WorthWriting() const {
  const auto unmatched = std::count(found_.begin(), found_.end(), false);
  return !learned_.empty() || static_cast<std::size_t>(unmatched) * 2 > found_.size();
}

std::string LevelCache::Serialize() const {
  // Each record with where its texts lie: in learned_texts_ or, for a loaded one, in
  // loaded_texts_.
  struct Kept {
    Record record;
    TextsSpan span;
    const std::string* texts;
  };
  std::vector<Kept> records;
  records.reserve(learned_.size() + loaded_.size());
  for (std::size_t i = 0; i < learned_.size(); ++i) {
    records.push_back({learned_[i], learned_spans_[i], &learned_texts_});
  }
  for (std::size_t i = 0; i < loaded_.size(); ++i) {
    if (found_[i]) records.push_back({loaded_[i], loaded_spans_[i], &loaded_texts_});
  }
  std::sort(records.begin(), records.end(),
            [](const Kept& a, const Kept& b) { return a.record.key < b.record.key; });
  // A file met twice (through two links) is one record.
  records.erase(
      std::unique(records.begin(), records.end(),
                  [](const Kept& a, const Kept& b) { return a.record.key == b.record.key; }),
      records.end());
  std::size_t texts_size = 0;
  for (const Kept& kept : records) texts_size += kept.span.size;
  std::string out(kHeaderSize + records.size() * kRecordSize + 8 + texts_size + 8, '\0');
  std::memcpy(out.data(), kMagic, 8);
  std::size_t at = 8;
  PutAt(&out, &at, kVersion, 4);
  PutAt(&out, &at, kRecordSize, 4);
  PutAt(&out, &at, directory_key_, 8);
  PutAt(&out, &at, records.size(), 8);
  std::size_t texts_at = 0;
  for (const Kept& kept : records) {
    const Record& record = kept.record;
    PutAt(&out, &at, record.key, 8);
    PutAt(&out, &at, static_cast<uint32_t>(record.level), 4);
    PutAt(&out, &at, record.flags, 4);
    PutAt(&out, &at, texts_at, 4);
    PutAt(&out, &at, kept.span.size, 4);
    texts_at += kept.span.size;
  }
  PutAt(&out, &at, texts_size, 8);
  for (const Kept& kept : records) {
    std::memcpy(out.data() + at, kept.texts->data() + kept.span.at, kept.span.size);
    at += kept.span.size;
  }
  PutAt(&out, &at, FileChecksum(std::string_view(out).substr(0, at)), 8);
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
