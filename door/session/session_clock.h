// The session clock: minutes left and used, the inactivity limit, the port refresh, carrier loss.
#pragma once

#include <cstdint>

namespace splbay {

void CheckSessionTime(int32_t& last_activity);
void RefreshPort();
[[noreturn]] void CarrierLost();

// Hands the layers below the session what the session does for them: the time checks and sysop
// keys during an input, and the end of the session when the caller's line is lost.
void InstallSessionHandlers();

}  // namespace splbay
