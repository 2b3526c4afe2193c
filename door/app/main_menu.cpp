/*
 * Runs the session once start-up is done: RunDoor reads the settings, checks that the catalogue is
 * there, works out the caller's download allowance and then hands over to MainMenu, which repeats
 * the menu and dispatches one-key commands until G or Q leave through ExitDoor. GetKey and
 * GetAnswer both wrap GetInput with the same time limit. Their result goes through
 * NormaliseAnswer, which ends the door on a timeout and otherwise trims and upper-cases the text,
 * so every command test here compares against capitals. ShowNotice and InvalidEntry are the shared
 * message shapes used by this and other modules.
 */
#include "door/app/main_menu.h"

#include "door/app/app_state.h"
#include "door/app/catalogue.h"
#include "door/app/catalogue_commands.h"
#include "door/app/door_settings.h"
#include "door/app/settings_check.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/door_title.h"
#include "door/io/error_report.h"
#include "door/io/get_input.h"
#include "door/io/screen_files.h"
#include "door/io/text_shapes.h"
#include "door/platform/error_codes.h"
#include "door/platform/exit_code.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/platform/version.h"
#include "door/session/exit_door.h"
#include "door/session/start_door.h"
#include "door/session_record.h"

namespace splbay {

// Banner rules for ShowNotice: 3 + 1 + 59 + 1 + 3 = 67 characters, and 3 + 1 + 72 + 1 + 3 = 80 for
// the wide one.
const std::string kRule67 = "---\xE9" + std::string(59, '-') + "\xE9---";
const std::string kRule80 = "---\xE9" + std::string(72, '-') + "\xE9---";

namespace {

// Only two drop-file kinds give an allowance. For the daily-K kind it is limit minus used, each in
// K: limit 500 and used 120 give 380 × 1024 = 389120 bytes. The operands are widened to 64 bits
// before the multiplication.
void SetUpByteAllowance() {
  if (g_app.settings.user_bytes != "Y") return;
  g_app.bytes_allowed_known = false;
  const Allowance allowance = DropFormatRowOf(g_session.drop_kind).allowance;
  if (allowance == Allowance::kPcboardBytes) {
    g_app.bytes_allowed_known = true;
    g_app.bytes_allowed = g_session.download_bytes_allowed;
  }
  if (allowance == Allowance::kDailyK) {
    g_app.bytes_allowed_known = true;
    g_app.bytes_allowed = static_cast<int64_t>(g_session.daily_k_limit) * 1024 -
                          static_cast<int64_t>(g_session.daily_k_used) * 1024;
  }
  // Neither kind applied: bytes_allowed_known stays false, and the warning goes to the diagnostic
  // stream and to the sysop's local screen, which is then held for three seconds.
  if (!g_app.bytes_allowed_known) {
    g_platform.processes->WriteDiagnostic(
        "splbay: warning: " + g_app.settings.user_bytes_origin + ": Y, but the drop file " +
        g_session.drop_file_path + " carries no download allowance (" +
        AllowanceFormatNames(" and ", false) + " do); write N there");
    // For the sysop only: the caller never sees this.
    LocalSetColour(kWhite, kBlack);
    LocalWrite("\x1b[2J", true);
    LocalWrite(
        "line 8 CFG is set to (Y) to User Bytes before restoring files\r\n"
        "Your System file (line 1) is not a :\r\n" +
            AllowanceFormatNames(" OR A ", true) +
            "\r\n"
            "change line 8 to (N) or convert to one of the above.\r\n"
            "\r\n"
            "User Bytes set to NO\r\n",
        true);
    DelaySeconds(3);
  }
}

}  // namespace

// A single key, returned as soon as it is typed and echoed black on black, so the menu key never
// shows on the caller's screen.
std::string GetKey() {
  return NormaliseAnswer(GetInput({.max_length = 1,
                                   .time_limit = kPromptSeconds,
                                   .echo_fg = kBlack,
                                   .echo_bg = kBlack,
                                   .return_at_max = true}));
}

// Unlike GetKey, it waits for Enter and echoes the typed text in yellow, up to max_length
// characters.
std::string GetAnswer(int max_length) {
  return NormaliseAnswer(GetInput({.max_length = max_length,
                                   .time_limit = kPromptSeconds,
                                   .echo_fg = kYellow,
                                   .echo_bg = kBlack,
                                   .echo = true}));
}

std::string MinutesText() {
  return NumberString(g_session.minutes_left);
}

void RunDoor() {
  g_door_title = std::string("Spool Bay ") + kDoorVersionName;
  g_input.idle_limit = 240;
  const Configuration config = StartDoor();
  // A /LOCAL start replaces the whole settings set with SPLBAY.CFG's and leaves port_digit
  // untouched.
  if (UpperCase(Trim(g_start.command_line.text)) == "/LOCAL") {
    g_app.settings = ReadLocalConfig();
  } else {
    g_app.settings = ReadDoorSettings(config);
    g_app.port_digit = std::to_string(g_session.com_port);
    // A caller on a channel is remote whatever port the drop file names ("COM0:"): the tape
    // output still goes to the caller.
    if (g_session.baud_text == "LOCAL" && g_session.local_mode == 1) {
      g_app.port_digit = "0";
      g_app.settings.redirect_to_port = "N";
    }
  }
  // Any other restore mode leaves prompt_word empty.
  if (g_app.settings.restore_mode == "V") {
    g_app.prompt_word = "Enter Volume # to ";
  } else if (g_app.settings.restore_mode == "F") {
    g_app.prompt_word = "Enter File Name to ";
  }
  WarnOfMissingRestoreFolder(g_app.settings);
  DetectAnsi();
  // Without a catalogue nothing on the menu can work: the full path is logged for the sysop, the
  // caller sees the notice for five seconds and the door exits as if the caller had left it.
  if (FileMissing(g_app.settings.data_dir + "TAPELIST.LST")) {
    // The caller is told to tell the sysop; the sysop learns where the door looked.
    LogFailureNamed(
        kErrFileNotFound, kLocCatalogueMissing,
        g_platform.files->FullPath(CataloguePath()) +
            ": the catalogue is missing or empty (line 10 of the configuration names its "
            "folder, ending in / or \\)");
    ShowNotice("   %} ERROR: MISSING TAPELIST.LST, RERIVOVO EXITING Tell SysOp }      ", kRule67,
               12);
    DelaySeconds(5);
    SetExitCode(kExitLeftDoor);
    ExitDoor(ExitMode::kGoodbye);
  }
  SetUpByteAllowance();
  // The suffix picks the colour edition of every screen file, such as "Main" becoming "MainG".
  g_app.colour_suffix = g_session.colour ? "G" : "";
  ClearScreen(kBlack);
  ShowTitle();
  MainMenu();
}

void MainMenu() {
  const std::string& dir = g_app.settings.data_dir;
  // G hangs up and Q says goodbye, both through ExitDoor with the left-door exit code; after every
  // other key the menu is cleared and drawn again.
  for (;;) {
    ClearScreen(kBlack);
    SendScreenFile(dir + "Main" + g_app.colour_suffix, 0);
    ShowPrompt("(^" + MinutesText() + "^ min. left ) " + "> Menu Command? ", kYellow);
    CursorToRow(22);
    const std::string answer = GetKey();
    if (answer == "O") {
      ShowTextFile(dir + "CMS" + g_app.colour_suffix);
    } else if (answer == "L") {
      LocateFiles();
    } else if (answer == "H") {
      ShowHelp();
    } else if (answer == "F") {
      ClearScreen(kBlack);
      SendScreenFile(dir + "VOLUME" + g_app.colour_suffix, 0);
      VolumePrompt();
    } else if (answer == "R") {
      RestorePrompt();
    } else if (answer == "G") {
      ClearScreen(kBlack);
      SetExitCode(kExitLeftDoor);
      ExitDoor(ExitMode::kHangUp);
    } else if (answer == "Q") {
      ClearScreen(kBlack);
      SetExitCode(kExitLeftDoor);
      ExitDoor(ExitMode::kGoodbye);
    } else {
      InvalidEntry();
    }
  }
}

std::string NormaliseAnswer(const InputResult& input) {
  // A timed-out prompt ends the session wherever it was asked, so callers of GetKey and GetAnswer
  // never see a timeout.
  if (input.end == InputEnd::kTimedOut) {
    ClearScreen(kBlack);
    ShowCentredLine("Keyboard timeout after 4.0 minutes...", kYellow, 11);
    SetExitCode(kExitLeftDoor);
    ExitDoor(ExitMode::kGoodbye);
  }
  return UpperCase(Trim(input.text));
}

// Three rows from first_row: rule, message, rule, all red on cyan, centred, with markup read.
void ShowNotice(const std::string& message, const std::string& rule, int first_row) {
  DisplayText(
      rule, {.fg = kRed, .bg = kCyan, .row = first_row, .col = 1, .centre = true, .markup = true});
  DisplayText(
      message,
      {.fg = kRed, .bg = kCyan, .row = first_row + 1, .col = 1, .centre = true, .markup = true});
  DisplayText(
      rule,
      {.fg = kRed, .bg = kCyan, .row = first_row + 2, .col = 1, .centre = true, .markup = true});
}

// The prompt row is cleared before the message and again after Enter, so the next prompt starts on
// an empty row.
void InvalidEntry() {
  ClearToEol(kPromptRow, 1, kBlack);
  ShowCentredMessage("Invalid Entry " + g_session.first_name + ", Please try again.", kYellow);
  PressEnter();
  ClearToEol(kPromptRow, 1, kBlack);
}

}  // namespace splbay
