// The session clock: minutes left and used, the inactivity limit, the port refresh, carrier loss.
#pragma once

#include <cstdint>

namespace splbay {

int32_t SecondsOfDay();
// minutes_used and minutes_left from the clock (run by DrawStatusLine every time it runs).
void UpdateTimeAccounting();
void CheckSessionTime(int32_t& last_activity);
void RefreshPort();
[[noreturn]] void CarrierLost();

}  // namespace splbay
