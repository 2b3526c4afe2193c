// Fuzzes the volume-number reader that decides closed volumes, the space check and the volume
// RESTORE.BAT names: whatever it accepts is a whole number in range that the door's own number
// rule reads the same way, written back plainly it reads as the same number, and it never
// accepts a character that could reach a batch file as anything but part of a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "door/app/volume_number.h"
#include "door/platform/helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int64_t> number = ParseVolumeNumber(text);
  if (!number) return 0;
  if (*number > kLargestVolumeNumber || *number < -kLargestVolumeNumber) __builtin_trap();
  for (char c : text)
    if (std::string_view("0123456789+-.EeDd ").find(c) == std::string_view::npos) __builtin_trap();
  // Blanks only at either end: inside, the door's number rule would skip them.
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  if (text.substr(first, last - first + 1).find(' ') != std::string::npos) __builtin_trap();
  if (ReadDecimalNumber(text) != static_cast<double>(*number)) __builtin_trap();
  if (ParseVolumeNumber(VolumeNumberText(*number)) != number) __builtin_trap();
  if (!SameVolumeNumber(text, VolumeNumberText(*number))) __builtin_trap();
  return 0;
}
