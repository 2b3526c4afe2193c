/*
 * Turns run-time error numbers into messages and reports a fatal error. ReportError clears the
 * local text window, draws a large ERROR! banner and the message, then pauses for two seconds or
 * until a console key. LogError then appends a dated line to SPLBAY.ERR and writes a line to
 * standard error. Last, ProgramEnd is thrown with the kit's exit code.
 */
#include "door/display/error_report.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "door/display/local_screen.h"
#include "door/display/sys/door_error.h"
#include "door/display/sys/dos_path.h"
#include "door/display/sys/helpers.h"
#include "door/state.h"

namespace splbay {

// Numbers without a case, such as 8 or 12, give "Undefined error".
std::string ErrorMessage(int number) {
  switch (number) {
    case 1:
      return "NEXT without FOR";
    case 2:
      return "Syntax Error";
    case 3:
      return "RETURN without GOSUB";
    case 4:
      return "Out of DATA";
    case 5:
      return "Illegal Function Call";
    case 6:
      return "Overflow";
    case 7:
      return "Out of Memory";
    case 9:
      return "Subscript out of range";
    case 10:
      return "Duplicate Definition";
    case 11:
      return "Division by Zero";
    case 13:
      return "Type Mismatch";
    case 14:
      return "Out of String Space";
    case 24:
      return "Device Timeout";
    case 26:
      return "FOR without NEXT";
    case 29:
      return "WHILE without WEND";
    case 30:
      return "WEND without WHILE";
    case 50:
      return "FIELD overflow";
    case 52:
      return "Bad File Number";
    case 53:
      return "File not found";
    case 54:
      return "Bad File Mode";
    case 55:
      return "File already OPEN";
    case 57:
      return "Device I/O Error";
    case 58:
      return "File Already Exists";
    case 61:
      return "Disk Full";
    case 62:
      return "Input Past End";
    case 63:
      return "Bad record number";
    case 64:
      return "Bad file name";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Undefined error";
  }
}

std::string ErrorLogLine(int number, int location, const LocalTime& now) {
  return "RERIV-OVO: ERROR # " + NumberItem(number) + " in Line" + NumberItem(location) + " ON " +
         DateMMDDYYYY(now) + " AT " + TimeHHMMSS(now);
}

std::string ErrorStderrLine(int number, int location, const std::string& detail, int log_err) {
  std::string line = "splbay: error " + std::to_string(number) + " (" + ErrorMessage(number) +
                     ") at location " + std::to_string(location);
  if (!detail.empty()) line += ": " + detail;
  // A nonzero log_err is taken as an errno code from the append, and its strerror text is added to
  // the line.
  if (log_err != 0)
    line += " [SPLBAY.ERR not written: " + std::string(std::strerror(log_err)) + "]";
  return line;
}

void LogError(int number, int location, const std::string& detail) {
  // The log goes to the door's current directory. When it cannot be written (a full disk) the
  // line on standard error is the only record left, so it says so.
  int err = platform.files->Append(ResolveDosPath("SPLBAY.ERR"),
                                   ErrorLogLine(number, location, platform.clock->Now()) + "\r\n");
  // The standard error line is written whether or not the append worked. It is flushed because the
  // program ends by exception right after.
  std::string line = ErrorStderrLine(number, location, detail, err) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void ReportError(int number, int location, const std::string& detail) {
  // The report is for the sysop; it shows even while the session's local copy is switched off.
  LocalSetWindow(1, 23);
  LocalSetColour(15, 0);
  // Passing true shows the clear even while the session's local display is off.
  LocalWrite("\x1b[2J", true);
  LocalBeep();
  DrawBigText("ERROR!", "#", 8, 20, 207);
  LocalPutText(20, 20, ErrorMessage(number), 28, 0);
  // "Aborting" follows the message directly: "Overflow" has 8 characters, so it starts at column
  // 28.
  LocalPutText(20, 20 + static_cast<int>(ErrorMessage(number).size()), "  Aborting.......", 15, 0);
  LocalGotoXY(21, 1);
  // Two seconds, or less when the sysop presses a key.
  double until = platform.clock->Monotonic() + 2.0;
  while (platform.clock->Monotonic() < until) {
    // The +1 makes a remainder under a millisecond wait 1 ms rather than 0.
    int ms = static_cast<int>((until - platform.clock->Monotonic()) * 1000) + 1;
    // A byte read with a zero timeout means a key is waiting, which ends the pause early.
    if (platform.console && platform.console->Present() && platform.console->ReadByte(0) >= 0)
      break;
    // The console's poll descriptor lets WaitForInput return as soon as input arrives. Without a
    // console the list stays empty.
    std::vector<int> fds;
    if (platform.console && platform.console->PollFd() >= 0)
      fds.push_back(platform.console->PollFd());
    platform.clock->WaitForInput(fds, ms);
  }
  LogError(number, location, detail);
  throw ProgramEnd{kit.exit_code};
}

}  // namespace splbay
