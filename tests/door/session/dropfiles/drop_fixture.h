// Shared pieces of the drop-file tests: a fixture with drive C: mapped to the fake directory "c",
// helpers that build DOS text files and fixed records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "door/app/reset_state.h"
#include "door/platform/door_error.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session/dropfiles/drop_records.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scratch_folder.h"

namespace splbay::testing {

// Lines joined the DOS way, each ended by CR LF.
using test_support::JoinLines;

class DropFileTest : public DoorTest {
 protected:
  DropFileTest() {
    ResetDropRecords();
    processes.env["SPLBAY_DRIVE_C"] = "c";
    clock.SetDate(1993, 12, 10);
    clock.Set(20, 0, 0);
  }

  // Runs `body` and hands back the DoorError it threw (number -1 when none).
  static DoorError ErrorOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const DoorError& e) {
      return e;
    }
    return DoorError{-1, -1, ""};
  }
};

// One checked field of a table-driven reader test.
struct FieldCase {
  const char* field;
  std::function<std::string()> got;
  std::string want;
};

inline void ExpectFields(const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) EXPECT_EQ(c.got(), c.want) << "field " << c.field;
}

// Fixed-record builders: text placed at an offset, little-endian integers.
inline void PutAt(std::string& record, size_t offset, const std::string& bytes) {
  record.replace(offset, bytes.size(), bytes);
}
inline std::string Padded(const std::string& text, size_t size, char pad = ' ') {
  std::string s = text.substr(0, size);
  s.resize(size, pad);
  return s;
}
inline std::string Le16(int value) {
  uint16_t v = static_cast<uint16_t>(value);
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string Le32(int64_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// A record whose bytes the door never touches all differ from blanks and NULs, so a test sees
// any byte the writer should have left alone.
inline std::string Patterned(size_t size, int seed) {
  std::string r(size, '\0');
  for (size_t i = 0; i < size; ++i) r[i] = static_cast<char>(0x80 + (i * 7 + seed) % 97);
  return r;
}

// A field's number; a drop-file format by its kind code.
inline int64_t NumberOf(int64_t n) {
  return n;
}
inline int64_t NumberOf(DropFormat f) {
  return static_cast<int64_t>(f);
}

#define TEXT_OF(x) [] { return std::string(x); }
#define NUMBER_OF(x) [] { return std::to_string(NumberOf(x)); }

}  // namespace splbay::testing
