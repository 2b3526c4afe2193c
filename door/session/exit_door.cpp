#include "door/session/exit_door.h"

#include <cmath>

#include "door/display/colours.h"
#include "door/display/display_text.h"
#include "door/display/local_screen.h"
#include "door/display/sys/door_error.h"
#include "door/display/sys/helpers.h"
#include "door/dropfiles/drop_files.h"
#include "door/session/serial/serial.h"
#include "door/session/start_door.h"
#include "door/state.h"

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
  std::string thanks = "Thank you for using ^" + kit.start.door_title + "^";
  if (session.ansi == -1) {
    DisplayText(thanks, kYellow, kBlack, 0, 0, 0, 0, 1, 1, 0, 1);
  } else {
    int margin = HandMargin("Thank YOU FOR USING " + kit.start.door_title);
    DisplayText(BlankString(margin) + thanks, kYellow, kBlack, 0, 0, 0, 0, 1, 0, 0, 1);
  }
  SendNewLines(1);
  std::string board = Trim(kit.start.board_name);
  std::string wait = "Please wait while |" + board + "| reloads.";
  if (session.ansi == -1) {
    DisplayText(wait, kBrightCyan, kBlack, 0, 0, 0, 0, 0, 1, 0, 1);
  } else {
    int margin = HandMargin("PLEASE WAIT WHILE " + board + " RELOADS.");
    DisplayText(BlankString(margin) + wait, kBrightCyan, kBlack, 0, 0, 0, 0, 0, 0, 0, 1);
  }
  DisplayText(" ", kBrightWhite, kBlack, 0, 0, 0, 0, 1, 0, 0, 0);
}

// The caller ends the whole call: the exit code says so, and the line is hung up.
void EndTheCall() {
  const bool short_code =
      session.drop_kind == kDropCallinfoBbs || session.drop_kind == kDropUserinfoDat;
  SetExitCode(short_code ? kExitCallEndedShort : kExitCallEnded);
  SendNewLines(1);
  DisplayText("Minutes Used:" + NumberString(session.minutes_used), kBrightCyan, kBlack, 0, 0, 0, 0,
              1, 0, 0, 0);
  SendNewLines(1);
  DisplayText("Thanks for calling, " + session.first_name + "!", kBrightGreen, kBlack, 0, 0, 0, 0,
              1, 0, 0, 0);
  if (session.local_mode == 1) return;
  kit.line.carrier_armed = false;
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

void ExitDoor(const std::string& mode_in) {
  std::string mode = UpperCase(mode_in);
  if (kit.exit.exit_in_progress) {
    // The carrier dropped while the session was already ending: the drop file has been written.
    kit.line.carrier_armed = false;
    SerialClose();
    throw ProgramEnd{kit.exit.exit_code};
  }
  kit.exit.exit_in_progress = true;
  if (kit.start.local_start) {
    LocalWrite("\r\nReturning you to DOS", true);
  } else {
    if (mode == kExitGoodbye) ShowGoodbye();
    if (mode == kExitHangUp) session.logoff_requested = 1;
    WriteDropFile();
  }
  if (session.logoff_requested == 1) EndTheCall();
  if (session.local_mode == 0 && kit.line.port_opened) {
    kit.line.carrier_armed = false;
    SerialClose();
  }
  throw ProgramEnd{kit.exit.exit_code};
}

}  // namespace splbay
