// Tables of 64-bit hashes in flat arrays, filled up to three quarters: about 11 to 21 bytes an
// entry for a set (a node-based set takes some 40 and a heap block each), 16 to 32 with a 32-bit
// value beside each key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace splbay::tape {

template <bool kWithValues>
class FlatHashTable {
 public:
  // True when `key` was not there yet (it is now).
  bool Insert(uint64_t key) {
    std::size_t before = used_;
    Slot(key);
    return used_ != before;
  }
  bool Contains(uint64_t key) const {
    if (keys_.empty()) return false;
    key = Stored(key);
    return keys_[Find(keys_, key)] == key;
  }
  // The value of `key`, inserted as 0 when it was not there.
  uint32_t& operator[](uint64_t key) requires kWithValues { return values_[Slot(key)]; }

 private:
  // 0 marks a free slot, so keys 0 and 1 count as one: for hashes, one more unlikely collision.
  static uint64_t Stored(uint64_t key) { return key == 0 ? 1 : key; }
  static std::size_t Find(const std::vector<uint64_t>& keys, uint64_t key) {
    std::size_t mask = keys.size() - 1;
    std::size_t i = static_cast<std::size_t>(key ^ (key >> 29)) & mask;
    while (keys[i] != key && keys[i] != 0) i = (i + 1) & mask;
    return i;
  }
  std::size_t Slot(uint64_t key) {
    key = Stored(key);
    if ((used_ + 1) * 4 > keys_.size() * 3) Grow();
    std::size_t i = Find(keys_, key);
    if (keys_[i] == 0) {
      keys_[i] = key;
      ++used_;
    }
    return i;
  }
  void Grow() {
    const std::size_t size = keys_.empty() ? 1024 : keys_.size() * 2;
    std::vector<uint64_t> keys(size);
    std::vector<uint32_t> values(kWithValues ? size : 0);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == 0) continue;
      std::size_t j = Find(keys, keys_[i]);
      keys[j] = keys_[i];
      if constexpr (kWithValues) values[j] = values_[i];
    }
    keys_.swap(keys);
    values_.swap(values);
  }

  std::vector<uint64_t> keys_;
  std::vector<uint32_t> values_;
  std::size_t used_ = 0;
};

using FlatHashSet = FlatHashTable<false>;
using FlatHashMap = FlatHashTable<true>;

}  // namespace splbay::tape
