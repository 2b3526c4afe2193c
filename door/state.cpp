/*
 * Defines each program-wide state object once; ResetState returns them to their defaults by
 * assigning freshly built values, and leaves the drop records and the local screen to their own
 * reset functions.
 */
#include "door/state.h"

#include "door/app/app_state.h"
#include "door/display/display_text.h"
#include "door/display/local_screen.h"
#include "door/display/sys/platform.h"
#include "door/dropfiles/drop_records.h"
#include "door/dropfiles/session_record.h"
#include "door/session/exit_door.h"
#include "door/session/get_input.h"
#include "door/session/serial/serial.h"
#include "door/session/start_door.h"

namespace splbay {

Platform g_platform;
SessionRecord g_session;
LineState g_line;
InputState g_input;
StartState g_start;
ExitState g_exit;
OutputState g_output;
AppState g_app;
LocalScreenState g_local_screen;

// g_platform is never reassigned here, so the platform's services survive a reset while the
// session's values start over.
void ResetState() {
  g_session = SessionRecord{};
  g_line = LineState{};
  g_input = InputState{};
  g_start = StartState{};
  g_exit = ExitState{};
  g_output = OutputState{};
  g_app = AppState{};
  ResetDropRecords();
  ResetLocalScreen();
}

}  // namespace splbay
