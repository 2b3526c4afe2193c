// The clock's time of day, as the session clock and the input routine count it.
#pragma once

#include <cstdint>

namespace splbay {

constexpr int kMinutesPerDay = 1440;
constexpr int32_t kSecondsPerDay = 86400;

// The clock's minute of the day (0 to 1,439) and second of the day (0 to 86,399).
int MinuteOfDay();
int32_t SecondsOfDay();

}  // namespace splbay
