#include "door/io/error_report.h"

#include <cstdio>
#include <vector>

#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/error_codes.h"
#include "door/platform/exit_code.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"

namespace splbay {

std::string ErrorMessage(int number) {
  for (const ErrorText& e : kErrorTexts)
    if (e.number == number) return std::string(e.message);
  return std::string(kUndefinedErrorText);
}

std::string ErrorLogLine(int number, int location, const LocalTime& now) {
  return "RERIV-OVO: ERROR # " + NumberItem(number) + " in Line" + NumberItem(location) + " ON " +
         DateMMDDYYYY(now) + " AT " + TimeHHMMSS(now);
}

std::string ErrorStderrLine(int number, int location, const std::string& detail, int log_err) {
  std::string line = "splbay: error " + std::to_string(number) + " (" + ErrorMessage(number) +
                     ") at location " + std::to_string(location);
  if (!detail.empty()) line += ": " + detail;
  if (log_err != 0) line += " [SPLBAY.ERR not written: " + OwnFileReason(log_err) + "]";
  return line;
}

namespace {

void WriteErrorRecord(int number, int location, const std::string& raw_detail, bool detail_in_log) {
  // The detail quotes drop files, paths and answers: a sysop reads it on a terminal.
  const std::string detail = PrintableText(raw_detail);
  // The log goes to the door's current directory. When it cannot be written (a full disk) the
  // line on standard error is the only record left, so it says so.
  std::string log_line = ErrorLogLine(number, location, g_platform.clock->Now());
  if (detail_in_log && !detail.empty()) log_line += ": " + detail;
  int err = g_platform.files->AppendOwnFile(ResolveDosPath("SPLBAY.ERR"), log_line + "\r\n");
  g_platform.processes->WriteDiagnostic(ErrorStderrLine(number, location, detail, err));
}

}  // namespace

void LogError(int number, int location, const std::string& detail) {
  WriteErrorRecord(number, location, detail, false);
}

void LogFailureNamed(int number, int location, const std::string& detail) {
  WriteErrorRecord(number, location, detail, true);
}

void LogWarning(int location, const std::string& detail) {
  const LocalTime now = g_platform.clock->Now();
  const std::string log_line = "RERIV-OVO: WARNING in Line" + NumberItem(location) + " ON " +
                               DateMMDDYYYY(now) + " AT " + TimeHHMMSS(now) + ": " +
                               PrintableText(detail);
  int err = g_platform.files->AppendOwnFile(ResolveDosPath("SPLBAY.ERR"), log_line + "\r\n");
  std::string line = "splbay: warning at location " + std::to_string(location) + ": " + detail;
  if (err != 0) line += " [SPLBAY.ERR not written: " + OwnFileReason(err) + "]";
  g_platform.processes->WriteDiagnostic(line);
}

void ReportError(int number, int location, const std::string& detail) {
  // The report is for the sysop; it shows even while the session's local copy is switched off.
  LocalSetWindow(1, 23);
  LocalSetColour(15, 0);
  LocalWrite("\x1b[2J", true);
  LocalBeep();
  DrawBigText("ERROR!", "#", 8, 20, 207);
  LocalPutText(20, 20, ErrorMessage(number), 28, 0);
  LocalPutText(20, 20 + static_cast<int>(ErrorMessage(number).size()), "  Aborting.......", 15, 0);
  LocalGotoXY(21, 1);
  // Two seconds, or less when the sysop presses a key.
  double until = g_platform.clock->Monotonic() + 2.0;
  while (g_platform.clock->Monotonic() < until) {
    int ms = static_cast<int>((until - g_platform.clock->Monotonic()) * 1000) + 1;
    if (g_platform.console && g_platform.console->Present() && g_platform.console->ReadByte(0) >= 0)
      break;
    g_platform.clock->WaitForInput(false, true, ms);
  }
  // The record names what failed after its fixed fields, as the sysop reads it on standard error.
  LogFailureNamed(number, location, detail);
  // The caller's screen goes back to the BBS whole; a line lost meanwhile changes nothing here.
  g_line.carrier_armed = false;
  ReleaseCallerScrollArea();
  // A request already complete (RESTORE.BAT written, the lock handed over) is still carried out.
  throw ProgramEnd{g_exit.exit_code == kExitRestoreRequested ? kExitRestoreRequested
                                                             : kExitFatalError};
}

}  // namespace splbay
