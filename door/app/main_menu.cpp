#include "door/app/main_menu.h"

#include "door/app/catalogue_commands.h"
#include "door/app/door_settings.h"
#include "door/display/display_text.h"
#include "door/display/local_screen.h"
#include "door/display/screen_files.h"
#include "door/display/sys/helpers.h"
#include "door/session/exit_door.h"
#include "door/session/get_input.h"
#include "door/session/start_door.h"
#include "door/state.h"

namespace splbay {

const std::string kRule67 = "---\xE9" + std::string(59, '-') + "\xE9---";
const std::string kRule80 = "---\xE9" + std::string(72, '-') + "\xE9---";

namespace {

constexpr int kMenuTimeout = 240;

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
    LocalSetColour(7, 0);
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

// A single key, no echo, with the catalogue's per-prompt time-out.
void GetMenuKey() {
  GetInput(1, kMenuTimeout, 0, 0, 1, "", 0, 0, 0, 0, 0);
  NormaliseAnswer();
}

}  // namespace

std::string MinutesText() {
  return NumberString(session.minutes_left);
}

void RunDoor() {
  kit.start.door_title = "Spool Bay 4.3-CMS";
  kit.start.door_title_suffix = "";
  kit.input.idle_limit = 240;
  StartDoor();
  if (UpperCase(Trim(kit.start.command_line)) == "/LOCAL") {
    ReadLocalConfig();
  } else {
    ReadDoorSettings();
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
    SetExitCode(254);
    ExitDoor("Y");
  }
  SetUpByteAllowance();
  app.colour_suffix = session.colour ? "G" : "";
  ClearScreen(0);
  ShowTitle();
  MainMenu();
}

void MainMenu() {
  const std::string& dir = app.settings.data_dir;
  for (;;) {
    ClearScreen(0);
    SendScreenFile(dir + "Main" + app.colour_suffix, 0);
    DisplayText("(^" + MinutesText() + "^ min. left ) " + "> Menu Command? ", 14, 0, 0, 0, 23, 1, 0,
                0, 0, 1);
    DisplayText("", 12, 0, 0, 0, 22, 0, 0, 0, 0, 1);
    GetMenuKey();
    const std::string& answer = kit.input.input_text;
    if (answer == "O") {
      ShowTextFile(dir + "CMS" + app.colour_suffix);
    } else if (answer == "L") {
      LocateFiles();
    } else if (answer == "H") {
      ShowHelp();
    } else if (answer == "F") {
      ClearScreen(0);
      SendScreenFile(dir + "VOLUME" + app.colour_suffix, 0);
      VolumePrompt();
    } else if (answer == "R") {
      RestorePrompt();
    } else if (answer == "G") {
      ClearScreen(0);
      SetExitCode(254);
      ExitDoor("G");
    } else if (answer == "Q") {
      ClearScreen(0);
      SetExitCode(254);
      ExitDoor("Y");
    } else {
      InvalidEntry();
    }
  }
}

void NormaliseAnswer() {
  kit.input.input_text = UpperCase(Trim(kit.input.input_text));
  if (kit.input.input_text == "-1") {
    ClearScreen(0);
    DisplayText("Keyboard timeout after 4.0 minutes...", 14, 0, 0, 0, 11, 0, 1, 1, 0, 0);
    SetExitCode(254);
    ExitDoor("Y");
  }
}

void ShowNotice(const std::string& message, const std::string& rule, int first_row) {
  DisplayText(rule, 4, 3, 0, 0, first_row, 1, 0, 1, 0, 1);
  DisplayText(message, 4, 3, 0, 0, first_row + 1, 1, 0, 1, 0, 1);
  DisplayText(rule, 4, 3, 0, 0, first_row + 2, 1, 0, 1, 0, 1);
}

void InvalidEntry() {
  ClearToEol(23, 1, 0);
  DisplayText("Invalid Entry " + session.first_name + ", Please try again.", 14, 0, 0, 0, 23, 1, 0,
              1, 0, 1);
  PressEnter();
  ClearToEol(23, 1, 0);
}

}  // namespace splbay
