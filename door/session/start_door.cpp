#include "door/session/start_door.h"

#include <cerrno>
#include <cmath>
#include <optional>
#include <vector>

#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/error_report.h"
#include "door/io/get_input.h"
#include "door/io/status_line.h"
#include "door/line/caller_charset.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/error_codes.h"
#include "door/platform/exit_code.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/platform/time_of_day.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session/exit_door.h"
#include "door/session/session_clock.h"
#include "door/session_record.h"

namespace splbay {
namespace {

std::string Env(const std::string& name) {
  auto v = g_platform.processes->Getenv(name);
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

void ReplaceToken(std::string& path, std::string& upper, const std::string& token,
                  const std::string& value) {
  size_t at = upper.find(token);
  if (at == std::string::npos) return;
  path.replace(at, token.size(), value);
  upper.replace(at, token.size(), UpperCase(value));
}

void SetUpLocalSession() {
  LocalTime now = g_platform.clock->Now();
  g_session.caller_name = "SysOp";
  g_session.first_name = "SysOp";
  g_session.minutes_at_start = 999;
  g_session.times_on = 1;
  g_start.board_name = "Local";
  g_session.com_port = 1;
  g_session.local_mode = 1;
  g_session.node = 1;
  g_session.screen_display = -1;
  g_session.logon_time = TimeHHMM(now);
  g_session.logon_minute = static_cast<int16_t>(now.hour * 60 + now.minute);
  std::string date = DateMMDDYY(now);
  g_session.last_call_date = date.substr(0, 2) + date.substr(3, 2) + date.substr(6, 2);
  g_session.baud_text = "LOCAL";
  g_session.dte_rate = "LOCAL";
  g_session.ansi = -1;
  g_session.colour = -1;
}

// The configuration's line `n` (from 1), which must be there.
const std::string& KitLine(const Configuration& config, int n) {
  if (static_cast<int>(config.lines.size()) < n)
    throw DoorError{
        kErrInputPastEnd, kLocStartDoor,
        config.name + ": line " + std::to_string(n) + " missing (the file is too short)"};
  return config.lines[n - 1];
}

[[noreturn]] void RefuseUnknownDropFile(const Configuration& config) {
  LocalBeep();
  LocalLine("");
  LocalLine("Configuration error!  You must specify the path to one of the following:");
  const std::string names = DropFormatNamesForRefusal();
  for (const std::string& line : WrapWords(names, kScreenCols - 2)) LocalLine(line);
  const std::string where = g_start.command_line.drop_file_path.empty() ? "line 1 of " + config.name
                                                                        : "-D on the command line";
  LogFailureNamed(kErrBadFileName, kLocStartDoor,
                  g_session.drop_file_path + " (" + where +
                      "): not a drop file the door reads; expected a path ending in " + names);
  DelaySeconds(3);
  throw ProgramEnd{kExitFatalError};
}

void ChooseReader(Configuration& config) {
  const DropFormat format = DropFormatOf(g_session.drop_file_path);
  if (format == DropFormat::kNone) RefuseUnknownDropFile(config);
  if (DropFormatRowOf(format).kit_lines > 4) {
    // A drop file that names neither port nor node (GTUSER.BBS): configuration lines 5 and 6 do.
    const int present = static_cast<int>(config.lines.size());
    if (present >= 5) {
      g_session.com_port_text = Trim(config.lines[4]);
      g_session.com_port = static_cast<int16_t>(ReadDecimalNumber(g_session.com_port_text));
      config.kit_lines = 5;
      if (present >= 6) {
        g_session.node = static_cast<int16_t>(ReadDecimalNumber(Trim(config.lines[5])));
        config.kit_lines = 6;
      }
    }
    if (g_session.com_port < 1) g_session.com_port = 1;
    if (g_session.node < 1) g_session.node = 1;
  }
  ReadDropFile(format);
}

void RefuseOldDos() {
  DosVersion version = GetDosVersion();
  if (version.major >= 3) return;
  LocalBeep();
  ClearLocal();
  LocalLine("");
  LocalLine("This program requires the use of DOS 3.x and above!!");
  LocalBeep();
  DelaySeconds(3);
  ExitDoor(ExitMode::kSilent);
}

[[noreturn]] void RefuseMissingConfigPath() {
  ClearLocal();
  LocalBeep();
  DrawBigText("ERROR!", "#", 8, 20, MakeAttribute(31, 4));
  LocalPutText(20, 20, "No Configuration file has been specified!", 7, 0);
  DelaySeconds(3);
  throw ProgramEnd{kExitFatalError};
}

// The configuration file, with lines 1 to 4 taken: the board's and the sysop's names.
Configuration ReadKitConfigLines(const std::string& config_path) {
  const std::string host_path = ResolveDosPath(config_path);
  Configuration config = ReadConfiguration(
      host_path,
      "configuration file " + config_path + " (" + g_platform.files->FullPath(host_path) + ")",
      config_path, kLocStartDoor);
  KitLine(config, 1);
  g_start.board_name = Trim(KitLine(config, 2));
  g_session.sysop_first_name = Trim(KitLine(config, 3));
  g_session.sysop_last_name = Trim(KitLine(config, 4));
  g_session.sysop_name = g_session.sysop_first_name + " " + g_session.sysop_last_name;
  return config;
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
  if (!g_start.command_line.drop_file_path.empty()) path = g_start.command_line.drop_file_path;
  return path;
}

// A DOOR32.SYS that hands the caller over names the line itself: comm type 2 a socket's
// descriptor, comm type 1 a serial line's. Without one (a BBS that runs its doors on a
// pseudo-terminal writes -1 and means standard input and output) there is no line the door may
// guess: COM1 would be some other device, and the BBS's terminal, the caller, would become the
// sysop's console. FD or -H say where the caller is.
void RefuseDoor32WithoutLine() {
  if (g_session.drop_kind != DropFormat::kDoor32Sys || g_line.comm_type == kCommTypeLocal) return;
  if (g_line.fossil_mode == 1 || g_start.command_line.handle >= 0 || !g_line.connect_host.empty())
    return;
  if (g_line.comm_type != kCommTypeTelnet && g_line.comm_type != kCommTypeSerial) {
    throw DoorError{kErrDeviceUnavailable, kLocDoor32,
                    g_session.drop_file_path + " line 1: comm type " +
                        std::to_string(g_line.comm_type) +
                        " is none the door knows (0 local, 1 serial, 2 Telnet)"};
  }
  if (g_line.handle >= 0) return;
  throw DoorError{kErrDeviceUnavailable, kLocDoor32,
                  g_line.handle_origin + " names no " +
                      (g_line.comm_type == kCommTypeTelnet ? "socket" : "serial line") +
                      " for comm type " + std::to_string(g_line.comm_type) +
                      "; a BBS that runs the door on its own terminal needs FD on the command "
                      "line, one that hands over a descriptor -H n"};
}

// What the command line asks of the caller's line; a switch with a value it cannot take ends the
// door here.
void TakeCommandLine() {
  const CommandLine& args = g_start.command_line;
  if (args.refusal) throw *args.refusal;
  if (args.fd) g_line.fossil_mode = 1;
  if (args.socket_server) {
    g_line.connect_host = args.connect_host;
    g_line.connect_port = args.connect_port;
  }
  if (args.screen_rows != 0) g_line.screen_rows = args.screen_rows;
}

Configuration SetUpRemoteSession() {
  std::string config_path = g_start.command_line.config_path;
  if (config_path.empty()) RefuseMissingConfigPath();
  Configuration config = ReadKitConfigLines(config_path);
  g_session.drop_file_path = DropFilePath(config.lines[0]);
  ChooseReader(config);
  RefuseDoor32WithoutLine();
  if (g_start.command_line.handle >= 0) {
    g_line.handle = g_start.command_line.handle;
    g_line.handle_origin = g_start.command_line.handle_origin;
  }
  RemoveStaleDropCopies();
  return config;
}

// CONFIG LOCAL: the sysop tries the door at the keyboard with a board's own configuration. No
// drop file is read; the kit's lines are read past so that the door's lines follow as in a
// remote session.
Configuration ReadLocalSessionConfig(const std::string& config_path) {
  Configuration config = ReadKitConfigLines(config_path);
  g_start.board_name = "Local";
  // The COM port and the node of a GTUSER.BBS board: a local session has neither.
  config.kit_lines = DropFormatRowOf(DropFormatOf(DropFilePath(config.lines[0]))).kit_lines;
  return config;
}

}  // namespace

Configuration StartDoor() {
  RefuseOldDos();
  LocalTime now = g_platform.clock->Now();
  g_session.sysop_time_adjust = 0;
  g_session.door_start_minute = static_cast<int16_t>(now.hour * 60 + now.minute);
  g_input.last_activity = SecondsOfDay();

  TakeCommandLine();
  Configuration config;
  if (g_start.command_line.local_start) {
    SetUpLocalSession();
    const std::string config_path = g_start.command_line.config_path;
    if (!config_path.empty()) config = ReadLocalSessionConfig(config_path);
  } else {
    config = SetUpRemoteSession();
  }

  // The BBS's own channel and an inherited descriptor always carry a caller, whatever port the
  // drop file names ("COM0:", 0, blank); the drop file keeps its port for the write-back.
  if (!g_start.command_line.local_start && LineIsChannel()) g_session.local_mode = 0;
  // A caller's session shows the sysop's screen on a terminal only: standard output redirected to
  // the BBS's log gets none of it.
  if (g_session.local_mode == 0 && g_platform.console != nullptr &&
      !g_platform.console->IsTerminal())
    g_platform.console->Release();
  ClearScreen(0);
  UpdateTimeAccounting();
  if (g_session.local_mode == 1) return config;
  // A caller who stops reading holds a send no longer than one who stops typing holds a prompt.
  g_line.send_stall_seconds = g_input.idle_limit < 60 ? 300 : g_input.idle_limit;
  OpenCallerPort();
  g_line.carrier_armed = true;
  return config;
}

void OpenCallerPort() {
  if (g_line.fossil_mode == 1) {
    SerialOpen(g_session.com_port, g_line.fossil_status, 8, 0, 0, 3, 1);
    g_line.port_opened = g_platform.line->IsOpen();
    if (g_line.fossil_status != kFossilPresent) {
      ClearScreen(0);
      DisplayText("Fossil driver not initialized!",
                  {.fg = 12, .blink = true, .row = 10, .newline = true, .centre = true});
      DelaySeconds(5);
      ExitDoor(ExitMode::kGoodbye);
    }
  } else {
    int16_t no_irq = 0;
    SerialOpen(g_session.com_port, no_irq, 8, 0, 0, 3, 0);
    g_line.port_opened = g_platform.line->IsOpen();
  }
}

namespace {

constexpr double kProbeSeconds = 2;
// The probe character: braille U+28FF, three bytes in UTF-8 and one column wide everywhere (its
// East Asian width is narrow), and none of its bytes lies in 0x80-0x9F, where a single-byte
// terminal may take a byte for a control code instead of showing it.
constexpr char kUtf8Probe[] = "\xe2\xa3\xbf";

// What the caller sends until a whole cursor-position report has come or `seconds` have passed;
// a terminal that answers at once costs no more than its answer.
std::string AwaitCursorReport(double seconds) {
  std::string received;
  const double until = g_platform.clock->Monotonic() + seconds;
  for (;;) {
    while (SerialWaiting()) received += static_cast<char>(SerialRead());
    if (FindCursorReport(received)) break;
    const double left = until - g_platform.clock->Monotonic();
    if (left <= 0) break;
    g_platform.clock->WaitForInput(true, false, static_cast<int>(std::ceil(left * 1000)));
  }
  return received;
}

// The sysop's choice of the caller's character set: the -C switch, else SPLBAY_CALLER_CHARSET.
CallerCharset ChosenCallerCharset() {
  if (!g_start.command_line.caller_charset.empty())
    return ParseCallerCharset(g_start.command_line.caller_charset).value_or(CallerCharset::kDetect);
  const std::string named = Env("SPLBAY_CALLER_CHARSET");
  if (named.empty()) return CallerCharset::kDetect;
  std::optional<CallerCharset> charset = ParseCallerCharset(named);
  if (!charset)
    throw DoorError{kErrIllegalFunctionCall, kLocStartDoor,
                    "SPLBAY_CALLER_CHARSET must be cp437, utf-8 or auto: " + named};
  return *charset;
}

// Whether the terminal shows UTF-8: one multi-byte character drawn in column 1 moves a UTF-8
// terminal's cursor one column, a single-byte terminal's three (one per byte). No answer, or any
// other, is a single-byte terminal. What the probe drew is blanked again.
bool TerminalShowsUtf8(const CursorReport& before) {
  SerialSend(std::string("\r") + kUtf8Probe + "\x1b[6n");
  std::optional<CursorReport> after = FindCursorReport(AwaitCursorReport(kProbeSeconds));
  const bool utf8 = after && after->row == before.row && after->col == 2;
  SerialSend("\r" + std::string(utf8 ? 1 : 3, ' ') + "\r");
  SerialFlush();
  return utf8;
}

}  // namespace

void DetectAnsi() {
  if (g_session.local_mode == 1) {
    g_session.ansi = -1;
    return;
  }
  SerialFlush();
  SerialSend(" ");
  SerialSend("\x1b[6n");
  const std::string answer = AwaitCursorReport(kProbeSeconds);
  if (answer.find('[') != std::string::npos) {
    g_session.ansi = -1;
    SerialFlush();
  }
  // Today's terminals speak UTF-8; a BBS's own serial line carries code page 437 as it always did.
  switch (ChosenCallerCharset()) {
    case CallerCharset::kUtf8:
      g_line.caller_utf8 = true;
      break;
    case CallerCharset::kCp437:
      g_line.caller_utf8 = false;
      break;
    case CallerCharset::kDetect: {
      std::optional<CursorReport> report = FindCursorReport(answer);
      g_line.caller_utf8 = report && LineIsChannel() && TerminalShowsUtf8(*report);
      break;
    }
  }
}

}  // namespace splbay
