// Small system and string helpers used everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace splbay {

void DelaySeconds(int n);
// Free bytes to the door on the file system of `drive` (a path, or a bare drive letter through
// its mapped directory); -1 on any error.
int64_t DiskFreeBytes(const std::string& drive);
bool FileCanOpen(const std::string& name);  // true when it opens for reading
int FileMissing(const std::string& name);   // -1 when missing (or empty), else 0
struct DosVersion {
  int major;
  int minor;
};
DosVersion GetDosVersion();
std::string NthWord(const std::string& s, int n);
int WordCount(const std::string& s);
// The words of `text` (split at single blanks) in lines of at most `width` characters; a word
// longer than that stands on a line of its own.
std::vector<std::string> WrapWords(const std::string& text, size_t width);
std::string BlankString(int n);
// The BASIC string cuts: `start` counts from 1; parts beyond the text are empty.
std::string Left(const std::string& s, int n);
std::string Right(const std::string& s, int n);
std::string Mid(const std::string& s, int start, int n);

// String helpers the door uses throughout.
std::string Trim(const std::string& s);  // blanks removed at both ends
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// Text from outside (a drop file, a caller, a path) made safe for the sysop's terminal and logs:
// control bytes (C0, DEL, C1 whether raw or in UTF-8) and bytes that are no UTF-8 appear as
// \xNN; printable ASCII and UTF-8 characters stay.
std::string PrintableText(std::string_view text);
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

// Numbers read out of text. The door knows two rules, and each text is read by the rule of
// whoever wrote it:
// - The decimal literal, here: blanks anywhere are skipped; an optional sign, digits, an optional
//   decimal point with digits and an optional exponent (E or D); the first other character ends
//   it; no digits at all gives 0. For what the sysop and the caller type (configuration lines,
//   volume numbers, the IRQ) and for the catalogue's sizes (SizeOf rounds on the pieces so that
//   sizes stay exact beyond a double, the same on every platform).
// - The drop-file leading number, LeadingNumber in door/session/dropfiles/drop_files.h: also &H
//   and &O
//   numbers, tabs and line feeds skipped as well, no exponent. For the items a BBS wrote.
struct DecimalLiteral {
  bool negative = false;
  std::string whole;     // digits before the point
  std::string fraction;  // digits after it
  std::string exponent;  // signed digits after E or D, empty when there is none
};
// The literal at the start of the text; whole and fraction both empty when there is none.
DecimalLiteral ScanDecimalLiteral(std::string_view text);
// The literal as a C numeric string ("-0.5e3"), for strtod.
std::string DecimalLiteralText(const DecimalLiteral& lit);
// The literal's value.
double ReadDecimalNumber(const std::string& text);

}  // namespace splbay
