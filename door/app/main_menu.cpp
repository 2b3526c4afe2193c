#include "door/app/main_menu.h"

#include "door/app/catalogue_commands.h"
#include "door/app/door_settings.h"
#include "door/display/display_text.h"
#include "door/display/local_screen.h"
#include "door/display/screen_files.h"
#include "door/display/sys/helpers.h"
#include "door/display/text_shapes.h"
#include "door/session/exit_door.h"
#include "door/session/get_input.h"
#include "door/session/start_door.h"
#include "door/state.h"

namespace splbay {

const std::string kRule67 = "---\xE9" + std::string(59, '-') + "\xE9---";
const std::string kRule80 = "---\xE9" + std::string(72, '-') + "\xE9---";

namespace {

void SetUpByteAllowance() {
  if (app.settings.user_bytes != "Y") return;
  app.bytes_allowed_known = false;
  if (session.drop_kind == kDropPcboardSys || session.drop_kind == kDropUsersSys) {
    app.bytes_allowed_known = true;
    app.bytes_allowed = session.download_bytes_allowed;
  }
  if (session.drop_kind == kDropDoorSys || session.drop_kind == kDropCallinfoBbs) {
    app.bytes_allowed_known = true;
    app.bytes_allowed = static_cast<int64_t>(session.daily_k_limit) * 1024 -
                        static_cast<int64_t>(session.daily_k_used) * 1024;
  }
  if (!app.bytes_allowed_known) {
    // For the sysop only: the caller never sees this.
    LocalSetColour(kWhite, kBlack);
    LocalWrite("\x1b[2J", true);
    LocalWrite(
        "line 8 CFG is set to (Y) to User Bytes before restoring files\r\n"
        "Your System file (line 1) is not a :\r\n"
        "PCBOARD.SYS, USERS.SYS, DOOR.SYS <52 LINE> OR A CALLINFO.BBS\r\n"
        "change line 8 to (N) or convert to one of the above.\r\n"
        "\r\n"
        "User Bytes set to NO\r\n",
        true);
    DelaySeconds(3);
  }
}

}  // namespace

std::string GetKey() {
  return NormaliseAnswer(GetInput(1, kPromptSeconds, kBlack, kBlack, 1, "", 0, 0, 0, 0, 0));
}

std::string GetAnswer(int max_length) {
  return NormaliseAnswer(
      GetInput(max_length, kPromptSeconds, kYellow, kBlack, 0, "", 0, 0, 0, 0, 1));
}

std::string MinutesText() {
  return NumberString(session.minutes_left);
}

void RunDoor() {
  kit.start.door_title = "Spool Bay 4.3-CMS";
  kit.start.door_title_suffix = "";
  kit.input.idle_limit = 240;
  const Configuration config = StartDoor();
  if (UpperCase(Trim(kit.start.command_line)) == "/LOCAL") {
    app.settings = ReadLocalConfig();
  } else {
    app.settings = ReadDoorSettings(config);
    app.port_digit = std::to_string(session.com_port);
    if (session.baud_text == "LOCAL") {
      app.port_digit = "0";
      app.settings.redirect_to_port = "N";
    }
  }
  if (app.settings.restore_mode == "V") {
    app.prompt_word = "Enter Volume # to ";
  } else if (app.settings.restore_mode == "F") {
    app.prompt_word = "Enter File Name to ";
  }
  DetectAnsi();
  if (FileMissing(app.settings.data_dir + "TAPELIST.LST")) {
    ShowNotice("   %} ERROR: MISSING TAPELIST.LST, RERIVOVO EXITING Tell SysOp }      ", kRule67,
               12);
    DelaySeconds(5);
    SetExitCode(kExitLeftDoor);
    ExitDoor("Y");
  }
  SetUpByteAllowance();
  app.colour_suffix = session.colour ? "G" : "";
  ClearScreen(kBlack);
  ShowTitle();
  MainMenu();
}

void MainMenu() {
  const std::string& dir = app.settings.data_dir;
  for (;;) {
    ClearScreen(kBlack);
    SendScreenFile(dir + "Main" + app.colour_suffix, 0);
    ShowPrompt("(^" + MinutesText() + "^ min. left ) " + "> Menu Command? ", kYellow);
    CursorToRow(22);
    const std::string answer = GetKey();
    if (answer == "O") {
      ShowTextFile(dir + "CMS" + app.colour_suffix);
    } else if (answer == "L") {
      LocateFiles();
    } else if (answer == "H") {
      ShowHelp();
    } else if (answer == "F") {
      ClearScreen(kBlack);
      SendScreenFile(dir + "VOLUME" + app.colour_suffix, 0);
      VolumePrompt();
    } else if (answer == "R") {
      RestorePrompt();
    } else if (answer == "G") {
      ClearScreen(kBlack);
      SetExitCode(kExitLeftDoor);
      ExitDoor("G");
    } else if (answer == "Q") {
      ClearScreen(kBlack);
      SetExitCode(kExitLeftDoor);
      ExitDoor("Y");
    } else {
      InvalidEntry();
    }
  }
}

std::string NormaliseAnswer(const InputResult& input) {
  if (input.end == InputEnd::kTimedOut) {
    ClearScreen(kBlack);
    ShowCentredLine("Keyboard timeout after 4.0 minutes...", kYellow, 11);
    SetExitCode(kExitLeftDoor);
    ExitDoor("Y");
  }
  return UpperCase(Trim(input.text));
}

void ShowNotice(const std::string& message, const std::string& rule, int first_row) {
  DisplayText(rule, kRed, kCyan, 0, 0, first_row, 1, 0, 1, 0, 1);
  DisplayText(message, kRed, kCyan, 0, 0, first_row + 1, 1, 0, 1, 0, 1);
  DisplayText(rule, kRed, kCyan, 0, 0, first_row + 2, 1, 0, 1, 0, 1);
}

void InvalidEntry() {
  ClearToEol(kPromptRow, 1, kBlack);
  ShowCentredMessage("Invalid Entry " + session.first_name + ", Please try again.", kYellow);
  PressEnter();
  ClearToEol(kPromptRow, 1, kBlack);
}

}  // namespace splbay
