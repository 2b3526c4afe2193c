// Volume numbers as callers type them and as the catalogue and the sysop's closed-volume list
// write them. Two spellings of one number ("13", "013", "13.0") are the same volume.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace splbay {

// The largest volume number the door takes; anything beyond is no volume at all.
inline constexpr int64_t kLargestVolumeNumber = 2147483647;

// The number a volume word stands for: the whole word, blanks at either end aside, is one decimal
// literal (optional sign, digits with an optional point and fraction, an optional exponent E or D)
// whose value is a whole number no larger than kLargestVolumeNumber either way. Anything else
// ("13A", "1 3", "13.5", "", "&") is no number.
std::optional<int64_t> ParseVolumeNumber(std::string_view text);

// The number written plainly ("13", "-2"): how a volume that no catalogue header names is written.
std::string VolumeNumberText(int64_t number);

// Both words are numbers, and the same one.
bool SameVolumeNumber(std::string_view a, std::string_view b);

}  // namespace splbay
