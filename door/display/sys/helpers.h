// Small system and string helpers used everywhere.
#pragma once

#include <cstdint>
#include <string>

namespace splbay {

void DelaySeconds(int n);
// Free bytes to the door on the file system of `drive` (a path, or a bare drive letter through
// its mapped directory); -1 on any error.
int64_t DiskFreeBytes(const std::string& drive);
int FileCanOpen(const std::string& name);  // -1 when it opens for reading, else 0
int FileMissing(const std::string& name);  // -1 when missing (or empty), else 0
void SetExitCode(int code);
struct DosVersion {
  int major;
  int minor;
};
DosVersion GetDosVersion();
std::string NthWord(const std::string& s, int n);
int WordCount(const std::string& s);
void ReplaceChar(std::string& s, const std::string& from, const std::string& to);
std::string BlankString(int n);

// String helpers the door uses throughout.
std::string Trim(const std::string& s);  // blanks removed at both ends
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string UpperCase(const std::string& s);  // a-z only
std::string LowerCase(const std::string& s);  // A-Z only
// A number as an output item: sign position (a blank when not negative), the digits, a blank.
std::string NumberItem(int64_t n);
// A number turned into a string: the sign position and the digits (" 45", "-3").
std::string NumberString(int64_t n);
// "HH:MM", "HH:MM:SS", "MM-DD-YYYY" and "MM-DD-YY" of a local time.
struct LocalTime;
std::string TimeHHMM(const LocalTime& t);
std::string TimeHHMMSS(const LocalTime& t);
std::string DateMMDDYYYY(const LocalTime& t);
std::string DateMMDDYY(const LocalTime& t);

}  // namespace splbay

namespace splbay {

// The number at the start of a text, read the way a decimal numeric literal is read: blanks
// anywhere are skipped; an optional sign, digits, an optional decimal point with digits and an
// optional exponent; the first other character ends it; no digits at all gives 0.
double ReadDecimalNumber(const std::string& text);

}  // namespace splbay
