// What every part of the door shares: putting the program-wide state back to its start. Each
// global is declared beside its owner (g_session in session_record.h, g_line in serial.h,
// g_input in get_input.h, g_start in start_door.h, g_exit in exit_door.h, g_output in
// display_text.h, g_app in app_state.h, g_local_screen in local_screen.h, g_platform in
// platform.h, g_drop_records in drop_records.h).
#pragma once

namespace splbay {

// Puts every value back to its start (tests run many sessions in one process), the local screen
// included.
void ResetState();

}  // namespace splbay
