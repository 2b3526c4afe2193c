// The session clock: minutes left and used, the inactivity limit, the port refresh, carrier loss.
#pragma once

#include <cstdint>

namespace splbay {

constexpr int kMinutesPerDay = 1440;
// The clock's minute of the day (0 to 1,439) and second of the day (0 to 86,399).
int MinuteOfDay();
int32_t SecondsOfDay();
// minutes_used and minutes_left from the clock (run by DrawStatusLine every time it runs).
void UpdateTimeAccounting();
void CheckSessionTime(int32_t& last_activity);
void RefreshPort();
[[noreturn]] void CarrierLost();

}  // namespace splbay
