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

// Values of the session kit (start-up, input, clock, sysop keys, session end).
struct KitState {
  std::string door_title;
  std::string door_title_suffix;
  int16_t idle_limit = 0;

  std::string command_line;  // as given: leading blanks removed, case kept
  bool local_start = false;  // the command line holds the word LOCAL

  int16_t fossil_mode = 0;  // 1: the caller is on the BBS's channel (standard input/output)
  int16_t uart_irq = 0;
  int16_t fossil_status = 0;
  std::string board_name;

  int32_t last_activity = 0;
  int16_t chat_active = 0;
  int16_t suppress_newline = 0;
  bool key_help_shown = false;
  std::string input_text;  // the last answer of GetInput

  // The configuration file, open from StartDoor until the door's own lines are read.
  std::unique_ptr<LineSource> config_file;
  int config_lines_read = 0;

  bool port_opened = false;
  bool carrier_armed = false;     // CarrierLost runs on a loss only while armed
  bool carrier_lost = false;      // the carrier-loss signal was raised
  int serial_lookahead = -1;      // a received byte SerialWaiting has seen but not handed out
  int exit_code = 0;              // the last SetExitCode wins
  bool exit_in_progress = false;  // ExitDoor runs once; a loss during its goodbye just ends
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

// Puts every value back to its start (tests run many sessions in one process).
void ResetState();

}  // namespace splbay
