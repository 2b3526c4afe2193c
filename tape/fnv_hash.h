// FNV-1a, 64 bits: the same value on every system, for names and stamps kept between runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace splbay::tape {

struct FnvHash {
  uint64_t value = 14695981039346656037ull;

  void Add(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      value ^= p[i];
      value *= 1099511628211ull;
    }
  }
  void Add(std::string_view text) {
    Add(text.data(), text.size());
    Add("", 1);  // a separator, so that "ab","c" and "a","bc" differ
  }
  void Add(int64_t number) { Add(&number, sizeof number); }
};

}  // namespace splbay::tape
