#include "door/session/start_door.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "door/app/restore_batch.h"
#include "door/display/display_text.h"
#include "door/display/error_report.h"
#include "door/display/local_screen.h"
#include "door/display/status_line.h"
#include "door/display/sys/door_error.h"
#include "door/display/sys/dos_path.h"
#include "door/display/sys/error_codes.h"
#include "door/display/sys/helpers.h"
#include "door/dropfiles/drop_files.h"
#include "door/session/exit_door.h"
#include "door/session/serial/serial.h"
#include "door/session/session_clock.h"
#include "door/state.h"

namespace splbay {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  for (int i = 1; i <= WordCount(s); ++i) words.push_back(NthWord(s, i));
  return words;
}

bool IsDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// An interrupt-line switch: "/" or "*" followed by digits or by %IRQ%.
bool IsIrqWord(const std::string& upper_word) {
  if (upper_word.size() < 2 || (upper_word[0] != '/' && upper_word[0] != '*')) return false;
  std::string rest = upper_word.substr(1);
  return rest == "%IRQ%" || IsDigits(rest.substr(0, 1));
}

bool IsSwitchWord(const std::string& upper_word) {
  return upper_word == "LOCAL" || upper_word == "/LOCAL" || upper_word == "FD" ||
         IsIrqWord(upper_word);
}

// Switches that take the next word as their value.
bool IsValueSwitch(const std::string& upper_word) {
  return upper_word == "-H" || upper_word == "-D";
}

std::string Env(const std::string& name) {
  auto v = platform.processes->Getenv(name);
  return v ? *v : "";
}

// Local-screen only text at the cursor, shown even before the session's display flag is known.
void LocalLine(const std::string& text) {
  LocalWrite(text + "\r\n", true);
}

void ClearLocal() {
  LocalSetColour(7, 0);
  LocalWrite("\x1b[2J", true);
}

void ParseCommandLine() {
  std::vector<std::string> words = Words(kit.start.command_line);
  for (size_t i = 0; i < words.size(); ++i) {
    std::string w = UpperCase(words[i]);
    if (IsValueSwitch(w)) {
      std::string value = i + 1 < words.size() ? words[++i] : "";
      if (w == "-D") kit.start.drop_file_path = value;
      if (w == "-H") {
        // Any descriptor (or Windows handle) number, nothing that overflows.
        if (!IsDigits(value) || value.size() > kLineHandleDigits)
          throw DoorError{kErrIllegalFunctionCall, kLocStartDoor,
                          "-H needs a descriptor number: " + value};
        kit.start.handle = static_cast<LineHandle>(ReadDecimalNumber(value));
      }
      continue;
    }
    if (w == "LOCAL" || w == "/LOCAL") kit.start.local_start = true;
    if (w == "FD") kit.line.fossil_mode = 1;
    if (IsIrqWord(w) && kit.line.uart_irq == 0) {
      std::string rest = w.substr(1);
      if (rest == "%IRQ%") {
        kit.line.uart_irq = static_cast<int16_t>(ReadDecimalNumber(Env("IRQ")));
      } else {
        kit.line.uart_irq = static_cast<int16_t>(ReadDecimalNumber(rest.substr(0, 2)));
      }
    }
  }
}

std::string ConfigPath() {
  std::vector<std::string> words = Words(kit.start.command_line);
  for (size_t i = 0; i < words.size(); ++i) {
    std::string w = UpperCase(words[i]);
    if (IsValueSwitch(w)) {
      ++i;
    } else if (!IsSwitchWord(w)) {
      return words[i];
    }
  }
  return "";
}

std::optional<std::string> NextConfigLine() {
  if (!kit.start.config_file) return std::nullopt;
  std::string line;
  if (!kit.start.config_file->NextLine(line)) return std::nullopt;
  ++kit.start.config_lines_read;
  return line;
}

void ReplaceToken(std::string& path, std::string& upper, const std::string& token,
                  const std::string& value) {
  size_t at = upper.find(token);
  if (at == std::string::npos) return;
  path.replace(at, token.size(), value);
  upper.replace(at, token.size(), UpperCase(value));
}

void SetUpLocalSession() {
  LocalTime now = platform.clock->Now();
  session.caller_name = "SysOp";
  session.first_name = "SysOp";
  session.minutes_at_start = 999;
  session.times_on = 1;
  kit.start.board_name = "Local";
  session.com_port = 1;
  session.local_mode = 1;
  session.node = 1;
  session.screen_display = -1;
  session.logon_time = TimeHHMM(now);
  session.logon_minute = static_cast<int16_t>(now.hour * 60 + now.minute);
  std::string date = DateMMDDYY(now);
  session.last_call_date = date.substr(0, 2) + date.substr(3, 2) + date.substr(6, 2);
  session.baud_text = "LOCAL";
  session.dte_rate = "LOCAL";
  session.ansi = -1;
  session.colour = -1;
}

void ChooseReader() {
  std::string upper = UpperCase(session.drop_file_path);
  std::string last12 = upper.size() > 12 ? upper.substr(upper.size() - 12) : upper;
  if (EndsWith(upper, "PCBOARD.SYS")) {
    ReadPcboardSys();
  } else if (EndsWith(upper, "USERS.SYS")) {
    ReadUsersSys();
  } else if (EndsWith(upper, "DOOR.SYS")) {
    ReadDoorSys();
  } else if (EndsWith(upper, "DOOR32.SYS")) {
    ReadDoor32Sys();
  } else if (EndsWith(upper, "CALLINFO.BBS")) {
    ReadCallinfoBbs();
  } else if (EndsWith(upper, "CHAIN.TXT")) {
    ReadChainTxt();
  } else if (last12.find("DORINFO") != std::string::npos) {
    ReadDorinfoDef();
  } else if (EndsWith(upper, "SFDOORS.DAT")) {
    ReadSfdoorsDat();
  } else if (EndsWith(upper, "USERINFO.DAT")) {
    std::string userinfo = session.drop_file_path;
    session.drop_file_path = userinfo.substr(0, userinfo.size() - 12) + "DOOR.SYS";
    ReadDoorSys();
    session.drop_file_path = userinfo;
    ReadUserinfoDat();
  } else if (EndsWith(upper, "GTUSER.BBS")) {
    if (auto line5 = NextConfigLine()) {
      session.com_port_text = Trim(*line5);
      session.com_port = static_cast<int16_t>(ReadDecimalNumber(session.com_port_text));
      if (auto line6 = NextConfigLine()) {
        session.node = static_cast<int16_t>(ReadDecimalNumber(Trim(*line6)));
      }
    }
    if (session.com_port < 1) session.com_port = 1;
    if (session.node < 1) session.node = 1;
    ReadGtuserBbs();
  } else if (EndsWith(upper, "TRIBBS.SYS")) {
    ReadTribbsSys();
  } else {
    LocalBeep();
    LocalLine("");
    LocalLine("Configuration error!  You must specify the path to one of the following:");
    LocalLine("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
    LocalLine("DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS or TRIBBS.SYS");
    LogError(kErrBadFileName, kLocStartDoor,
             session.drop_file_path +
                 ": not a drop file the door reads (USERS.SYS, PCBOARD.SYS, "
                 "DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, "
                 "GTUSER.BBS, TRIBBS.SYS)");
    DelaySeconds(3);
    throw ProgramEnd{kit.exit.exit_code};
  }
}

}  // namespace

std::string ReadConfigLine() {
  if (!kit.start.config_file)
    throw DoorError{kErrBadFileNumber, kLocStartDoor, "configuration file not open"};
  auto line = NextConfigLine();
  if (!line) throw DoorError{kErrInputPastEnd, kLocStartDoor, "configuration file too short"};
  return *line;
}

void CloseConfigFile() {
  kit.start.config_file.reset();
}

namespace {

void RefuseOldDos() {
  DosVersion version = GetDosVersion();
  if (version.major >= 3) return;
  LocalBeep();
  ClearLocal();
  LocalLine("");
  LocalLine("This program requires the use of DOS 3.x and above!!");
  LocalBeep();
  DelaySeconds(3);
  ExitDoor(kExitSilent);
}

[[noreturn]] void RefuseMissingConfigPath() {
  ClearLocal();
  LocalBeep();
  DrawBigText("ERROR!", "#", 8, 20, MakeAttribute(31, 4));
  LocalPutText(20, 20, "No Configuration file has been specified!", 7, 0);
  DelaySeconds(3);
  throw ProgramEnd{kit.exit.exit_code};
}

// Lines 1 to 4 of the configuration file; returns line 1, the drop file's path as written.
std::string ReadKitConfigLines(const std::string& config_path) {
  std::string host = ResolveDosPath(config_path);
  int err = host.empty() ? ENOENT : 0;
  if (!host.empty()) kit.start.config_file = platform.files->OpenLines(host, err);
  if (!kit.start.config_file) throw FileError(err, kLocStartDoor, config_path);
  app.settings.shell_batch = ConfigWantsShellBatch(host);
  std::string line1 = ReadConfigLine();
  kit.start.board_name = Trim(ReadConfigLine());
  session.sysop_first_name = Trim(ReadConfigLine());
  session.sysop_last_name = Trim(ReadConfigLine());
  session.sysop_name = session.sysop_first_name + " " + session.sysop_last_name;
  return line1;
}

// The drop file's path from configuration line 1 with its environment tokens, or from -D.
std::string DropFilePath(const std::string& line1) {
  // The path keeps its case (Linux names are case-sensitive); the tests of its ending use an
  // upper-cased copy.
  std::string path = Trim(line1);
  std::string upper = UpperCase(path);
  ReplaceToken(path, upper, "%PCBDRIVE%", Env("PCBDRIVE"));
  ReplaceToken(path, upper, "%PCBDIR%", Env("PCBDIR"));
  ReplaceToken(path, upper, "%PCBNODE%", Env("PCBNODE"));
  ReplaceToken(path, upper, "%WCNODEID%", Env("WCNODEID"));
  // A BBS that writes the drop file into a folder per node names it on the command line.
  if (!kit.start.drop_file_path.empty()) path = kit.start.drop_file_path;
  return path;
}

void SetUpRemoteSession() {
  std::string config_path = Trim(ConfigPath());
  if (config_path.empty()) RefuseMissingConfigPath();
  session.drop_file_path = DropFilePath(ReadKitConfigLines(config_path));
  ChooseReader();
  if (kit.start.handle >= 0) kit.line.handle = kit.start.handle;
  RemoveStaleDropCopies();
}

}  // namespace

void StartDoor() {
  RefuseOldDos();
  LocalTime now = platform.clock->Now();
  session.sysop_time_adjust = 0;
  session.door_start_minute = static_cast<int16_t>(now.hour * 60 + now.minute);
  kit.input.last_activity = SecondsOfDay();

  ParseCommandLine();
  if (kit.start.local_start) {
    SetUpLocalSession();
  } else {
    SetUpRemoteSession();
  }

  if (session.first_name.empty()) {
    size_t blank = session.caller_name.find(' ');
    if (blank != std::string::npos) session.first_name = session.caller_name.substr(0, blank);
  }
  session.local_mode = session.baud_text == "LOCAL" ? 1 : 0;
  // The BBS's own channel and an inherited descriptor always carry a caller, whatever port the
  // drop file names ("COM0:", 0, blank); the drop file keeps its port for the write-back.
  if (!kit.start.local_start && (kit.line.fossil_mode == 1 || kit.line.handle >= 0))
    session.local_mode = 0;
  ClearScreen(0);
  UpdateTimeAccounting();
  if (session.local_mode == 1) return;
  OpenCallerPort();
  kit.line.carrier_armed = true;
}

void OpenCallerPort() {
  if (kit.line.fossil_mode == 1) {
    SerialOpen(session.com_port, kit.line.fossil_status, 8, 0, 0, 3, 1);
    kit.line.port_opened = platform.line->IsOpen();
    if (kit.line.fossil_status != kFossilPresent) {
      ClearScreen(0);
      DisplayText("Fossil driver not initialized!", 12, 0, 1, 0, 10, 0, 1, 1, 0, 0);
      DelaySeconds(5);
      ExitDoor(kExitGoodbye);
    }
  } else {
    SerialOpen(session.com_port, kit.line.uart_irq, 8, 0, 0, 3, 0);
    kit.line.port_opened = platform.line->IsOpen();
  }
}

void DetectAnsi() {
  if (session.local_mode == 1) {
    session.ansi = -1;
    return;
  }
  SerialFlush();
  SerialSend(" ");
  SerialSend("\x1b[6n");
  DelaySeconds(2);
  while (SerialWaiting()) {
    if (SerialRead() == '[') {
      session.ansi = -1;
      SerialFlush();
      break;
    }
  }
}

}  // namespace splbay
