// Fatal run-time errors: shown on the local screen, logged to SPLBAY.ERR, then the program ends.
#pragma once

#include <string>

namespace splbay {

std::string ErrorMessage(int number);
// The SPLBAY.ERR line (without its line end) for an error at the given local time.
struct LocalTime;
std::string ErrorLogLine(int number, int location, const LocalTime& now);
[[noreturn]] void ReportError(int number, int location);

}  // namespace splbay
