// Putting the program-wide state back to its start. Each global is declared beside its owner:
// g_platform in platform/platform.h, g_exit in platform/exit_code.h, g_session in
// session_record.h, g_line in line/caller_line.h, g_local_screen in console/local_screen.h,
// g_output in io/display_text.h, g_input and g_session_handlers in io/get_input.h, g_door_title
// in io/door_title.h, g_start in session/start_door.h, g_exit_door in session/exit_door.h,
// g_drop_records in session/dropfiles/drop_records.h, g_app in app/app_state.h.
#pragma once

namespace splbay {

// Puts every value back to its start (tests run many sessions in one process), the local screen
// included.
void ResetState();

}  // namespace splbay
