/*
 * Defines the program-wide state objects and puts them back to their defaults before each session.
 */
#include "door/app/reset_state.h"

#include "door/app/app_state.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/door_title.h"
#include "door/io/get_input.h"
#include "door/line/caller_line.h"
#include "door/platform/exit_code.h"
#include "door/platform/platform.h"
#include "door/session/dropfiles/drop_records.h"
#include "door/session/exit_door.h"
#include "door/session/session_clock.h"
#include "door/session/start_door.h"
#include "door/session_record.h"

namespace splbay {

// ResetState never reassigns g_platform, so the platform services set up for the process stay in
// place across every reset.
Platform g_platform;
SessionRecord g_session;
LineState g_line;
InputState g_input;
SessionHandlers g_session_handlers;
StartState g_start;
ExitDoorState g_exit_door;
OutputState g_output;
AppState g_app;
LocalScreenState g_local_screen;
std::string g_door_title;

void ResetState() {
  g_session = SessionRecord{};
  g_line = LineState{};
  g_input = InputState{};
  g_start = StartState{};
  g_door_title.clear();
  g_exit = ExitState{};
  g_exit_door = ExitDoorState{};
  g_output = OutputState{};
  g_app = AppState{};
  ResetDropRecords();
  ResetLocalScreen();
  // The session handlers are installed afresh rather than assigned a default value, after all
  // other state is cleared.
  InstallSessionHandlers();
}

}  // namespace splbay
