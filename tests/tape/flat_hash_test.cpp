// The flat hash tables behind the short-name table keep every key and value through growth.
#include "flat_hash.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace splbay::tape {
namespace {

uint64_t Key(uint64_t i) {
  return i * 0x9E3779B97F4A7C15ull;  // spread like hashes, and clustered ones below
}

TEST(FlatHashTable, KeepsEveryKeyAndValueThroughGrowth) {
  FlatHashSet set;
  FlatHashMap map;
  for (uint64_t i = 2; i < 50000; ++i) {
    ASSERT_TRUE(set.Insert(Key(i))) << i;
    ASSERT_TRUE(set.Insert(i << 32)) << i;  // low bits all alike
    map[Key(i)] = static_cast<uint32_t>(i);
  }
  for (uint64_t i = 2; i < 50000; ++i) {
    ASSERT_FALSE(set.Insert(Key(i))) << i;
    ASSERT_FALSE(set.Insert(i << 32)) << i;
    ASSERT_EQ(map[Key(i)], i);
  }
  EXPECT_EQ(map[Key(50001)], 0u);
  EXPECT_TRUE(set.Insert(0));
  EXPECT_FALSE(set.Insert(1));  // 0 and 1 share the slot marker's stand-in
}

}  // namespace
}  // namespace splbay::tape
