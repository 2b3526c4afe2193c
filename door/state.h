// All program-wide state of the door, in one place. Every value lives for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "door/app/app_state.h"
#include "door/display/local_screen.h"
#include "door/display/sys/platform.h"
#include "door/dropfiles/drop_records.h"  // drop_records: what the readers keep for the writers
#include "door/dropfiles/session_record.h"

namespace splbay {

// DOOR32.SYS line 1: how the BBS hands the caller over.
constexpr int16_t kCommTypeLocal = 0;
constexpr int16_t kCommTypeSerial = 1;
constexpr int16_t kCommTypeTelnet = 2;

// The caller's line and its carrier (serial kit, carrier loss, port refresh).
struct LineState {
  int16_t fossil_mode = 0;  // 1: the caller is on the BBS's channel (standard input/output)
  int16_t uart_irq = 0;
  int16_t fossil_status = 0;
  // An inherited descriptor that is the caller's line (-H, or the DOOR32.SYS handle); -1: none.
  LineHandle handle = -1;
  // DOOR32.SYS line 1: 0 local, 1 serial, 2 Telnet socket; -1 when no DOOR32.SYS was read.
  int16_t comm_type = -1;
  bool port_opened = false;
  bool carrier_armed = false;  // CarrierLost runs on a loss only while armed
  bool carrier_lost = false;   // the carrier-loss signal was raised
  int serial_lookahead = -1;   // a received byte SerialWaiting has seen but not handed out
};

// What the input routine and the sysop keys keep between calls.
struct InputState {
  int16_t idle_limit = 0;
  int32_t last_activity = 0;
  int16_t chat_active = 0;
  int16_t suppress_newline = 0;
  bool key_help_shown = false;
  std::string input_text;  // the last answer of GetInput
};

// Start-up: the door's own values, the command line and the configuration file.
struct StartState {
  std::string door_title;
  std::string door_title_suffix;
  std::string command_line;    // as given: leading blanks removed, case kept
  bool local_start = false;    // the command line holds the word LOCAL
  std::string drop_file_path;  // -D: the drop file named on the command line, not in line 1
  LineHandle handle = -1;      // -H: the caller's inherited descriptor named on the command line
  std::string board_name;
  // The configuration file, open from StartDoor until the door's own lines are read.
  std::unique_ptr<LineSource> config_file;
  int config_lines_read = 0;  // so a short file can say which line is missing
};

// The end of the program.
struct ExitState {
  int exit_code = 0;              // the last SetExitCode wins
  bool exit_in_progress = false;  // ExitDoor runs once; a loss during its goodbye just ends
};

// Values of the session kit (start-up, input, clock, sysop keys, session end).
struct KitState {
  LineState line;
  InputState input;
  StartState start;
  ExitState exit;
};

// Where the next output lands on both screens.
struct OutputState {
  int16_t screen_row = 0;  // 1..23
  int16_t screen_col = 0;  // 1..80
  bool echo_raw = false;
  // The caller's cursor sits on row 24, below the text window: a line end there scrolls the
  // caller's screen. Cleared whenever the caller's cursor is placed.
  bool caller_below_text = false;
};

extern SessionRecord session;
extern KitState kit;
extern OutputState output;
extern AppState app;
extern LocalScreenState local_screen;

// Puts every value back to its start (tests run many sessions in one process), the local screen
// included.
void ResetState();

}  // namespace splbay
