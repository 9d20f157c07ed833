#include "run/level_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "run/bit_mix.h"
#include "run/file_checksum.h"

namespace lumwick {

namespace {

constexpr char kMagic[] = "LWLEVELS";  // 8 bytes, without the terminating zero
// 6: records of sixteen bytes in the order the run that wrote them met their charts, the texts
// after them in the records' order, each length in one byte where it fits (5: the same sorted
// by key, another hash making the keys; 4: records of 24 bytes with their texts' place, two
// bytes a length; 3: checked by the keys' hash; 2: keyed by place and identity, without texts;
// 1: by identity alone; none read any more).
constexpr uint32_t kVersion = 6;
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8;
constexpr std::size_t kRecordSize = 16;
constexpr uint32_t kLevelLine = 1;
constexpr uint32_t kByteOrderMark = 2;
constexpr uint32_t kLfOnlyLevelLine = 4;
// A text's length byte: the length itself below kLongText; kLongText, the length in the two
// bytes after it; kAbsent, no such line.
constexpr unsigned char kLongText = 0xFE;
constexpr unsigned char kAbsent = 0xFF;
// A file changed within this long before the run began may change again within the same
// tick of its file system's clock (two seconds on FAT) without its identity showing it.
constexpr int64_t kClockTickNs = 2'000'000'000;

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

// One word into a key's hash: for a given hash, each word gives another (adding, multiplying
// by an odd number and rotating can each be undone), in one multiply on the chain of words.
uint64_t KeyStep(uint64_t hash, uint64_t word) {
  return std::rotl(hash + word * 0xC2B2AE3D27D4EB4FULL, 31) * 0x9E3779B185EBCA87ULL;
}

// The key of a place and an identity: equal ones give equal keys, and different ones equal
// keys with a chance of about one in 2^64. The place's bytes are taken eight at a time, the
// last ones, fewer than eight, as one more word, then its length and the identity's fields;
// every bit of the last step reaches every bit of the key.
uint64_t KeyOf(std::string_view place, const FileIdentity& id) {
  uint64_t hash = 0x6c776b6579733036ULL;
  const char* at = place.data();
  const char* const end = at + place.size();
  for (; end - at >= 8; at += 8) hash = KeyStep(hash, WordAt(at));
  uint64_t last = 0;
  for (int shift = 0; at != end; ++at, shift += 8) {
    last |= static_cast<uint64_t>(static_cast<unsigned char>(*at)) << shift;
  }
  hash = KeyStep(hash, last);
  hash = KeyStep(hash, place.size());
  hash = KeyStep(hash, id.device);
  hash = KeyStep(hash, id.file);
  hash = KeyStep(hash, id.size);
  hash = KeyStep(hash, static_cast<uint64_t>(id.modified_ns));
  return Mix(KeyStep(hash, static_cast<uint64_t>(id.changed_ns)));
}

// The items 0 to `count` - 1 dealt out by the keys' first bits (`key_of(item)`) into buckets of
// about `per_bucket` (the keys are a hash's, spread evenly), each bucket's in the items' order,
// or where `sorted`, by their keys, equal keys by item (a bucket is sorted on its own, so keys
// that were not spread would cost a sort, not a wrong order). `bucket_at` gets where each
// bucket begins, and one more for the end; `*bits`, the bits that choose a bucket.
template <typename KeyOfItem>
std::vector<uint32_t> ByKeyBuckets(std::size_t count, std::size_t per_bucket, bool sorted_within,
                                   KeyOfItem key_of, std::vector<uint32_t>* bucket_at, int* bits) {
  *bits = 0;
  while (*bits < 32 && (std::size_t{1} << *bits) * per_bucket < count) ++*bits;
  const int shift = 64 - *bits;
  auto bucket_of = [&](uint64_t key) {
    return shift == 64 ? std::size_t{0} : static_cast<std::size_t>(key >> shift);
  };
  bucket_at->assign((std::size_t{1} << *bits) + 1, 0);
  for (std::size_t item = 0; item < count; ++item) ++(*bucket_at)[bucket_of(key_of(item)) + 1];
  for (std::size_t bucket = 1; bucket < bucket_at->size(); ++bucket) {
    (*bucket_at)[bucket] += (*bucket_at)[bucket - 1];
  }
  std::vector<uint32_t> sorted(count);
  for (std::size_t item = 0; item < count; ++item) {
    sorted[(*bucket_at)[bucket_of(key_of(item))]++] = static_cast<uint32_t>(item);
  }
  // Each bucket's start moved to its end, which is the next one's start: moved back.
  auto by_key = [&](uint32_t a, uint32_t b) {
    const uint64_t key_a = key_of(a), key_b = key_of(b);
    return key_a != key_b ? key_a < key_b : a < b;
  };
  for (std::size_t bucket = 0, from = 0; bucket + 1 < bucket_at->size(); ++bucket) {
    const std::size_t to = (*bucket_at)[bucket];
    if (sorted_within && to - from > 1) {
      std::sort(sorted.begin() + from, sorted.begin() + to, by_key);
    }
    (*bucket_at)[bucket] = static_cast<uint32_t>(from);
    from = to;
  }
  return sorted;
}

// Little-endian, whatever the machine: a cache file means the same on every machine.
// Writes `value` at `*at` in `out` (made large enough beforehand), and moves `*at` past it.
void PutAt(std::string* out, std::size_t* at, uint64_t value, int bytes) {
  char* to = out->data() + *at;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(to, &value, static_cast<std::size_t>(bytes));
  } else {
    for (int i = 0; i < bytes; ++i) to[i] = static_cast<char>(value >> (8 * i));
  }
  *at += static_cast<std::size_t>(bytes);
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

// Appends a chart's texts to `out`: each field's length (see kLongText), then its bytes.
void PutTexts(const HeaderTexts& texts, std::string* out) {
  std::size_t size = 0;
  for (const auto& field : texts.fields) {
    size += !field ? 1 : field->size() < kLongText ? 1 + field->size() : 3 + field->size();
  }
  const std::size_t from = out->size();
  out->resize(from + size);
  char* to = out->data() + from;
  for (const auto& field : texts.fields) {
    if (!field) {
      *to++ = static_cast<char>(kAbsent);
      continue;
    }
    const std::size_t length = field->size();
    if (length < kLongText) {
      *to++ = static_cast<char>(length);
    } else {
      *to++ = static_cast<char>(kLongText);
      *to++ = static_cast<char>(length & 0xFF);
      *to++ = static_cast<char>(length >> 8);
    }
    std::memcpy(to, field->data(), length);
    to += length;
  }
}

// How many bytes the chart's texts that begin at `at` in `bytes` take (as PutTexts writes
// them), into `texts` where given; 0 where they are not whole.
std::size_t GetTexts(std::string_view bytes, std::size_t at, HeaderTexts* texts) {
  const std::size_t from = at;
  for (std::size_t f = 0; f < HeaderTexts::kFieldCount; ++f) {
    if (at >= bytes.size()) return 0;
    uint64_t size = static_cast<unsigned char>(bytes[at++]);
    if (size == kAbsent) {
      if (texts) texts->fields[f].reset();
      continue;
    }
    if (size == kLongText) {
      if (bytes.size() - at < 2) return 0;
      size = Get(bytes, at, 2);
      at += 2;
    }
    if (size > HeaderTexts::kMaxTextSize || size > bytes.size() - at) return 0;
    if (texts) texts->fields[f].emplace(bytes.substr(at, size));
    at += size;
  }
  return at - from;
}

}  // namespace

LevelCache::LevelCache(std::string_view game_dir, int64_t run_started_ns)
    : directory_key_(HashBytes(game_dir)), trusted_before_ns_(run_started_ns - kClockTickNs) {}

uint64_t LevelCache::LoadedKey(std::size_t index) const {
  return Get(loaded_file_, kHeaderSize + index * kRecordSize, 8);
}

LevelCache::Record LevelCache::LoadedRecord(std::size_t index) const {
  const std::size_t at = kHeaderSize + index * kRecordSize;
  return {Get(loaded_file_, at, 8), static_cast<int32_t>(Get(loaded_file_, at + 8, 4)),
          static_cast<uint32_t>(Get(loaded_file_, at + 12, 4))};
}

std::string_view LevelCache::LoadedTexts() const {
  return std::string_view(loaded_file_).substr(loaded_texts_at_, loaded_texts_size_);
}

bool LevelCache::Load(std::string file) {
  loaded_file_.clear();
  loaded_count_ = 0;
  loaded_spans_.clear();
  spans_found_ = false;
  found_.clear();
  cursor_ = 0;
  found_elsewhere_ = 0;
  found_count_ = 0;
  by_key_.clear();
  bucket_at_.clear();
  bucket_bits_ = 0;
  // What was learned stays; what was found was another file's.
  std::erase_if(met_, [](const MetRun& run) { return (run.first & kLoadedRecord) != 0; });
  const std::string_view bytes = file;
  if (bytes.size() < kHeaderSize + 8 + 8 || bytes.substr(0, 8) != std::string_view(kMagic, 8) ||
      Get(bytes, 8, 4) != kVersion || Get(bytes, 12, 4) != kRecordSize ||
      Get(bytes, 16, 8) != directory_key_) {
    return false;
  }
  // The records, then the size of the text part and the text part, then the hash.
  const uint64_t count = Get(bytes, 24, 8);
  if (count > (bytes.size() - kHeaderSize - 16) / kRecordSize || count >= kLoadedRecord) {
    return false;
  }
  const std::size_t texts_size_at = kHeaderSize + count * kRecordSize;
  const uint64_t texts_size = Get(bytes, texts_size_at, 8);
  if (texts_size != bytes.size() - texts_size_at - 16 ||
      Get(bytes, bytes.size() - 8, 8) != FileChecksum(bytes.substr(0, bytes.size() - 8))) {
    return false;
  }
  // The texts are taken apart only when a chart's are wanted, or the file is written again;
  // the records are put in key order only when a chart is not where the walk met it before.
  loaded_file_ = std::move(file);
  loaded_count_ = count;
  loaded_texts_at_ = texts_size_at + 8;
  loaded_texts_size_ = texts_size;
  found_.assign(loaded_count_, false);
  return true;
}

bool LevelCache::FindLoadedSpans() const {
  if (spans_found_) return !loaded_spans_.empty() || loaded_count_ == 0;
  spans_found_ = true;
  const std::string_view texts = LoadedTexts();
  loaded_spans_.reserve(loaded_count_);
  std::size_t at = 0;
  for (std::size_t i = 0; i < loaded_count_; ++i) {
    const std::size_t size = GetTexts(texts, at, nullptr);
    if (size == 0) break;
    loaded_spans_.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(size)});
    at += size;
  }
  // Texts that are not each record's, whole and no more, are none: those charts are read again.
  if (loaded_spans_.size() != loaded_count_ || at != texts.size()) loaded_spans_.clear();
  return !loaded_spans_.empty() || loaded_count_ == 0;
}

std::optional<std::size_t> LevelCache::FindByKey(uint64_t key) {
  if (bucket_at_.empty()) {
    by_key_ = ByKeyBuckets(
        loaded_count_, 4, false, [this](std::size_t index) { return LoadedKey(index); },
        &bucket_at_, &bucket_bits_);
  }
  const std::size_t bucket =
      bucket_bits_ == 0 ? 0 : static_cast<std::size_t>(key >> (64 - bucket_bits_));
  for (std::size_t at = bucket_at_[bucket]; at < bucket_at_[bucket + 1]; ++at) {
    if (LoadedKey(by_key_[at]) == key) return by_key_[at];
  }
  return std::nullopt;
}

std::optional<std::size_t> LevelCache::Locate(std::string_view place, const FileIdentity& identity,
                                              bool* at_cursor) {
  if (loaded_count_ == 0) return std::nullopt;
  const uint64_t key = KeyOf(place, identity);
  std::size_t index = cursor_;
  *at_cursor = index < loaded_count_ && LoadedKey(index) == key;
  if (!*at_cursor) {
    const std::optional<std::size_t> found = FindByKey(key);
    if (!found) return std::nullopt;
    index = *found;
  }
  cursor_ = index + 1;
  return index;
}

void LevelCache::KeepFound(std::size_t index, bool at_cursor) {
  if (found_[index]) return;
  found_[index] = true;
  ++found_count_;
  if (!at_cursor) ++found_elsewhere_;
  Met(kLoadedRecord | static_cast<uint32_t>(index));
}

int32_t LevelCache::TakeFound(std::size_t index, bool at_cursor, bool* level_line,
                              HeaderTexts* texts) {
  const Record record = LoadedRecord(index);
  KeepFound(index, at_cursor);
  *level_line = (record.flags & kLevelLine) != 0;
  for (auto& field : texts->fields) field.reset();
  texts->byte_order_mark = (record.flags & kByteOrderMark) != 0;
  texts->lf_only_level_line = (record.flags & kLfOnlyLevelLine) != 0;
  return record.level;
}

std::optional<LevelCache::Level> LevelCache::Find(std::string_view place,
                                                  const FileIdentity& identity) {
  bool at_cursor = false;
  const std::optional<std::size_t> index = Locate(place, identity, &at_cursor);
  if (!index || !FindLoadedSpans()) return std::nullopt;
  Level level;
  level.level = TakeFound(*index, at_cursor, &level.level_line, &level.texts);
  GetTexts(LoadedTexts(), loaded_spans_[*index].at, &level.texts);
  return level;
}

std::optional<int32_t> LevelCache::FindLevel(std::string_view place, const FileIdentity& identity,
                                             bool* level_line, HeaderTexts* texts) {
  bool at_cursor = false;
  const std::optional<std::size_t> index = Locate(place, identity, &at_cursor);
  if (!index) return std::nullopt;
  return TakeFound(*index, at_cursor, level_line, texts);
}

void LevelCache::Learn(std::string_view place, const FileIdentity& identity, const Level& level) {
  Learn(place, identity, level.level, level.level_line, level.texts);
}

void LevelCache::Learn(std::string_view place, const FileIdentity& identity, int32_t level,
                       bool level_line, const HeaderTexts& texts) {
  if (!learns_ || identity.modified_ns >= trusted_before_ns_ ||
      identity.changed_ns >= trusted_before_ns_ || learned_.size() + 1 >= kLoadedRecord) {
    return;
  }
  learned_texts_at_.push_back(static_cast<uint32_t>(learned_texts_.size()));
  PutTexts(texts, &learned_texts_);
  const uint32_t flags = (level_line ? kLevelLine : 0) |
                         (texts.byte_order_mark ? kByteOrderMark : 0) |
                         (texts.lf_only_level_line ? kLfOnlyLevelLine : 0);
  Met(static_cast<uint32_t>(learned_.size()));
  learned_.push_back({KeyOf(place, identity), level, flags});
}

void LevelCache::Met(uint32_t record) {
  if (!met_.empty() && met_.back().first + met_.back().count == record &&
      ((met_.back().first ^ record) & kLoadedRecord) == 0) {
    ++met_.back().count;
  } else {
    met_.push_back({record, 1});
  }
}

bool LevelCache::WorthWriting() const {
  return !learned_.empty() || (loaded_count_ - found_count_) * 2 > loaded_count_ ||
         found_elsewhere_ * 4 > found_count_;
}

std::vector<uint32_t> LevelCache::KeptInWalkOrder() const {
  const bool loaded_kept = FindLoadedSpans();
  std::size_t count = 0;
  for (const MetRun& run : met_) {
    if (loaded_kept || (run.first & kLoadedRecord) == 0) count += run.count;
  }
  std::vector<uint32_t> kept;
  kept.reserve(count);
  for (const MetRun& run : met_) {
    if (!loaded_kept && (run.first & kLoadedRecord) != 0) continue;
    for (uint32_t i = 0; i < run.count; ++i) kept.push_back(run.first + i);
  }
  auto key_of = [&](std::size_t at) {
    const uint32_t record = kept[at];
    return (record & kLoadedRecord) != 0 ? LoadedKey(record & ~kLoadedRecord)
                                         : learned_[record].key;
  };
  // A file met twice (through two links) is one record, where the walk met it first: by key
  // (equal keys by their place in the walk), every one after the first of its key goes.
  std::vector<uint32_t> bucket_at;
  int bits = 0;
  const std::vector<uint32_t> by_key =
      ByKeyBuckets(kept.size(), 2, true, key_of, &bucket_at, &bits);
  std::vector<bool> again(kept.size(), false);
  bool any_again = false;
  for (std::size_t i = 1; i < by_key.size(); ++i) {
    if (key_of(by_key[i]) == key_of(by_key[i - 1])) {
      again[by_key[i]] = true;
      any_again = true;
    }
  }
  if (any_again) {
    std::size_t to = 0;
    for (std::size_t at = 0; at < kept.size(); ++at) {
      if (!again[at]) kept[to++] = kept[at];
    }
    kept.resize(to);
  }
  return kept;
}

std::string LevelCache::Serialize() const {
  const std::vector<uint32_t> kept = KeptInWalkOrder();
  const std::size_t learned = learned_.size();
  // Where a record's texts lie: in learned_texts_, or in the loaded file.
  auto texts_of = [&](uint32_t record) {
    if ((record & kLoadedRecord) == 0) {
      const std::size_t end =
          record + 1 < learned ? learned_texts_at_[record + 1] : learned_texts_.size();
      return std::string_view(learned_texts_)
          .substr(learned_texts_at_[record], end - learned_texts_at_[record]);
    }
    const TextsSpan span = loaded_spans_[record & ~kLoadedRecord];
    return LoadedTexts().substr(span.at, span.size);
  };
  std::size_t texts_size = 0;
  for (uint32_t record : kept) texts_size += texts_of(record).size();
  std::string out(kHeaderSize + kept.size() * kRecordSize + 8 + texts_size + 8, '\0');
  std::memcpy(out.data(), kMagic, 8);
  std::size_t at = 8;
  PutAt(&out, &at, kVersion, 4);
  PutAt(&out, &at, kRecordSize, 4);
  PutAt(&out, &at, directory_key_, 8);
  PutAt(&out, &at, kept.size(), 8);
  for (uint32_t record : kept) {
    if ((record & kLoadedRecord) == 0) {
      const Record& learned_record = learned_[record];
      PutAt(&out, &at, learned_record.key, 8);
      PutAt(&out, &at, static_cast<uint32_t>(learned_record.level), 4);
      PutAt(&out, &at, learned_record.flags, 4);
    } else {
      // As it stands in the loaded file.
      std::memcpy(out.data() + at,
                  loaded_file_.data() + kHeaderSize + (record & ~kLoadedRecord) * kRecordSize,
                  kRecordSize);
      at += kRecordSize;
    }
  }
  PutAt(&out, &at, texts_size, 8);
  for (uint32_t record : kept) {
    const std::string_view texts = texts_of(record);
    std::memcpy(out.data() + at, texts.data(), texts.size());
    at += texts.size();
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
