// Fatal run-time errors: shown on the local screen, logged to SPLBAY.ERR, then the program ends.
#pragma once

#include <string>

namespace splbay {

std::string ErrorMessage(int number);
// The SPLBAY.ERR line (without its line end) for an error at the given local time.
struct LocalTime;
std::string ErrorLogLine(int number, int location, const LocalTime& now);
// The line for the BBS's log (standard error): number, message, location and what the error
// concerned; `log_err` is the errno of a failed SPLBAY.ERR append, 0 when it was written.
std::string ErrorStderrLine(int number, int location, const std::string& detail, int log_err);
// Appends the SPLBAY.ERR line and writes the standard-error line: the record of an error that a
// sysop finds after the door has gone.
void LogError(int number, int location, const std::string& detail);
// The same for a failure the door answers with a notice of its own (no report screen names it):
// the SPLBAY.ERR line also carries `detail` after the time.
void LogFailureNamed(int number, int location, const std::string& detail);
// A SPLBAY.ERR line and a standard-error line for something the door put right and went on
// with (a drop-file number beyond its field): a warning, not an error number.
void LogWarning(int location, const std::string& detail);
[[noreturn]] void ReportError(int number, int location, const std::string& detail = "");

}  // namespace splbay
