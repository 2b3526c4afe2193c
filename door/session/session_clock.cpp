// The session clock: minutes left and used, the inactivity limit, the port refresh, carrier loss.
#include "door/session/session_clock.h"

#include <algorithm>
#include <string>

#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/get_input.h"
#include "door/line/caller_line.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/platform/time_of_day.h"
#include "door/session/exit_door.h"
#include "door/session/start_door.h"
#include "door/session/sysop_keys.h"
#include "door/session_record.h"

namespace splbay {

namespace {

// Idle seconds (both ends included) in which the line is closed and reopened, so that a port
// left in a bad state by a glitch gets a fresh start while the caller is thinking.
struct RefreshWindow {
  int32_t from;
  int32_t to;
};
constexpr RefreshWindow kRefreshWindows[] = {{50, 55}, {110, 115}};

// "4.0" for 240 seconds: whole minutes with their sign position, then the leftover seconds as
// hundredths of a minute.
std::string IdleLimitText(int limit) {
  return NumberString(limit / 60) + "." + std::to_string(limit % 60 * 100 / 60);
}

}  // namespace

void CheckSessionTime(int32_t& last_activity) {
  if (last_activity < 1) last_activity = SecondsOfDay();
  int32_t idle = SecondsOfDay() - last_activity;
  if (idle < 0) idle += kSecondsPerDay;  // midnight passed since the last key
  if (g_input.idle_limit < 60) g_input.idle_limit = 300;

  if (idle > g_input.idle_limit) {
    SendNewLines(2);
    DisplayText("Keyboard timeout after" + IdleLimitText(g_input.idle_limit) + " minutes . . .",
                {.fg = 12, .beep = true, .newline = true, .centre = true});
    DelaySeconds(3);
    ExitDoor(ExitMode::kGoodbye);
  }

  // Checked against the minutes the last accounting left; one minute left is already too few
  // to do anything useful in the door.
  if (g_session.minutes_left < 2) {
    SendNewLines(1);
    DisplayText("Sorry, but your time has expired!",
                {.fg = 12, .beep = true, .newline = true, .centre = true});
    ExitDoor(ExitMode::kGoodbye);
  }

  LocalGotoXY(std::clamp<int>(g_output.screen_row, 1, 23),
              std::clamp<int>(g_output.screen_col, 1, 80));
  if (g_session.local_mode != 0) return;
  for (const RefreshWindow& w : kRefreshWindows) {
    // Every pass inside a window refreshes again; the two-second pause of the refresh keeps
    // that to a few times per window.
    if (idle >= w.from && idle <= w.to) {
      RefreshPort();
      break;
    }
  }
}

void RefreshPort() {
  if (LineIsChannel()) {
    // The BBS's channel or an inherited descriptor cannot be handed back and taken again: only
    // look for the carrier.
    if (SerialNoCarrier() != 0) CarrierLost();
    return;
  }
  g_line.carrier_armed = false;
  SerialClose();
  DelaySeconds(2);
  OpenCallerPort();
  if (SerialNoCarrier() != 0) CarrierLost();
  g_line.carrier_armed = true;
  g_session.local_mode = 0;
}

void CarrierLost() {
  // Nobody is left to talk to: a second loss signal from the clear below must not start this
  // over again.
  g_line.carrier_armed = false;
  if (g_session.screen_display == -1) {
    ClearScreen(0);
    LocalGotoXY(10, 20);
    LocalSetColour(12, 0);
    LocalWrite("Carrier lost ...");
    LocalSetColour(11, 0);
    LocalWrite(" Loading ");
    LocalWrite(g_start.board_name);
    LocalWrite("\r\n");
  }
  ExitDoor(ExitMode::kSilent);
}

void InstallSessionHandlers() {
  g_session_handlers = SessionHandlers{
      .check_time = CheckSessionTime, .sysop_key = HandleSysopKey, .caller_gone = CarrierLost};
  g_line.carrier_handler = CarrierLost;
}

}  // namespace splbay
