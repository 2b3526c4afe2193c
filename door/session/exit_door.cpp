#include "door/session/exit_door.h"

#include <cmath>

#include "door/console/colours.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/door_title.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/platform/exit_code.h"
#include "door/platform/helpers.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session/start_door.h"
#include "door/session_record.h"

namespace splbay {
namespace {

// The margin that centres a reference text by hand: half of what is left, a half going to the
// even neighbour.
int HandMargin(const std::string& reference) {
  std::string cut = reference.substr(0, 78);
  return static_cast<int>(std::nearbyint((80.0 - static_cast<double>(cut.size())) / 2.0));
}

// The two centred goodbye lines. A caller without ANSI gets them centred by hand.
void ShowGoodbye() {
  SendNewLines(1);
  std::string thanks = "Thank you for using ^" + g_door_title + "^";
  if (g_session.ansi == -1) {
    DisplayText(thanks,
                {.fg = kYellow, .bg = kBlack, .newline = true, .centre = true, .markup = true});
  } else {
    int margin = HandMargin("Thank YOU FOR USING " + g_door_title);
    DisplayText(BlankString(margin) + thanks,
                {.fg = kYellow, .bg = kBlack, .newline = true, .markup = true});
  }
  SendNewLines(1);
  std::string board = Trim(g_start.board_name);
  std::string wait = "Please wait while |" + board + "| reloads.";
  if (g_session.ansi == -1) {
    DisplayText(wait, {.fg = kBrightCyan, .bg = kBlack, .centre = true, .markup = true});
  } else {
    int margin = HandMargin("PLEASE WAIT WHILE " + board + " RELOADS.");
    DisplayText(BlankString(margin) + wait, {.fg = kBrightCyan, .bg = kBlack, .markup = true});
  }
  DisplayText(" ", {.fg = kBrightWhite, .bg = kBlack, .newline = true});
}

// The caller ends the whole call: the exit code says so, and the line is hung up.
void EndTheCall() {
  const bool short_code = DropFormatRowOf(g_session.drop_kind).short_logoff_code;
  SetExitCode(short_code ? kExitCallEndedShort : kExitCallEnded);
  SendNewLines(1);
  DisplayText("Minutes Used:" + NumberString(g_session.minutes_used),
              {.fg = kBrightCyan, .bg = kBlack, .newline = true});
  SendNewLines(1);
  DisplayText("Thanks for calling, " + g_session.first_name + "!",
              {.fg = kBrightGreen, .bg = kBlack, .newline = true});
  ReleaseCallerScrollArea();  // before the line goes
  if (g_session.local_mode == 1) return;
  g_line.carrier_armed = false;
  if (LineIsChannel()) {
    // A channel the BBS handed over has no modem to put on hook: closing it is the hang-up.
    SerialDtr(0);
    return;
  }
  DelaySeconds(2);
  SerialDtr(0);
  DelaySeconds(2);
  SerialDtr(1);
  DelaySeconds(2);
  SerialSend("ATH1\r\n");
  DelaySeconds(2);
}

}  // namespace

void ExitDoor(ExitMode mode) {
  if (g_exit_door.in_progress) {
    // The carrier dropped while the session was already ending: the drop file has been written.
    g_line.carrier_armed = false;
    SerialClose();
    throw ProgramEnd{g_exit.exit_code};
  }
  g_exit_door.in_progress = true;
  if (g_start.command_line.local_start) {
    LocalWrite("\r\nReturning you to DOS", true);
  } else {
    if (mode == ExitMode::kGoodbye) ShowGoodbye();
    if (mode == ExitMode::kHangUp) g_session.logoff_requested = 1;
    WriteDropFile();
  }
  if (g_session.logoff_requested == 1) EndTheCall();
  if (g_session.local_mode == 0 && g_line.port_opened) {
    g_line.carrier_armed = false;
    ReleaseCallerScrollArea();
    SerialClose();
  }
  throw ProgramEnd{g_exit.exit_code};
}

}  // namespace splbay
