// GETSYS (the drop-file readers): the rules every drop-file reader shares (numbers, flags, times)
// and the check that the drop file is there at all.
#include <cmath>
#include <cstdlib>
#include <string>

#include "door/console/colours.h"
#include "door/console/local_screen.h"
#include "door/io/error_report.h"
#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session/dropfiles/drop_io.h"
#include "door/session/dropfiles/drop_records.h"
#include "door/session_record.h"

namespace splbay {

DropRecords g_drop_records;

void ResetDropRecords() {
  g_drop_records = DropRecords{};
}

namespace {

// Blanks, tabs and line feeds count for nothing wherever they stand in a number.
bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  return v < base ? v : -1;
}

struct ScannedNumber {
  bool found = false;
  double value = 0;
};

void SkipIgnored(const std::string& text, size_t& i) {
  while (i < text.size() && IsSkipped(text[i])) ++i;
}

// "&H" or "&O" and the digits of that base after it; `i` stands after the "&".
ScannedNumber ScanBasedNumber(const std::string& text, size_t i) {
  ScannedNumber result;
  const size_t n = text.size();
  SkipIgnored(text, i);
  int base = 0;
  if (i < n && (text[i] == 'H' || text[i] == 'h')) base = 16;
  if (i < n && (text[i] == 'O' || text[i] == 'o')) base = 8;
  if (base == 0) return result;
  ++i;
  for (;; ++i) {
    SkipIgnored(text, i);
    if (i >= n) break;
    int d = DigitValue(text[i], base);
    if (d < 0) break;
    result.value = result.value * base + d;
    result.found = true;
  }
  return result;
}

// Sign, digits and one decimal point, from `i` on. The library rounds the digits exactly once.
ScannedNumber ScanDecimalNumber(const std::string& text, size_t i) {
  ScannedNumber result;
  const size_t n = text.size();
  std::string digits;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') digits += '-';
    ++i;
  }
  bool point = false;
  bool any_digit = false;
  for (;; ++i) {
    SkipIgnored(text, i);
    if (i >= n) break;
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits += c;
      any_digit = true;
    } else if (c == '.' && !point) {
      digits += c;
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return result;
  result.found = true;
  result.value = std::strtod(digits.c_str(), nullptr);
  return result;
}

ScannedNumber ScanNumber(const std::string& text) {
  size_t i = 0;
  SkipIgnored(text, i);
  if (i < text.size() && text[i] == '&') return ScanBasedNumber(text, i + 1);
  return ScanDecimalNumber(text, i);
}

double RoundedChecked(const std::string& text, double low, double high, int location) {
  double v = std::nearbyint(LeadingNumber(text));  // the default mode sends halves to even
  if (!(v >= low && v <= high)) throw DoorError{kErrOverflow, location, "number out of range"};
  return v;
}

// The rounded number brought into [low, high]; false in `in_range` when it had to be.
int64_t RoundedClamped(const std::string& text, double low, double high, bool& in_range) {
  double v = std::nearbyint(LeadingNumber(text));
  in_range = v >= low && v <= high;
  return static_cast<int64_t>(v < low ? low : v > high ? high : v);
}

void WarnBeyondField(int location, const std::string& what, const std::string& text,
                     int64_t taken) {
  LogWarning(location, g_session.drop_file_path + " " + what + ": \"" + text +
                           "\" is beyond its field, taken as " + std::to_string(taken));
}

int64_t DropLineNumber(size_t n, int location, NumberUse use, double low, double high) {
  bool in_range = true;
  const int64_t v = RoundedClamped(CarriedLine(n), low, high, in_range);
  if (!in_range) {
    g_drop_records.kept_numbers.push_back({n, v});
    if (use == NumberUse::kUsed)
      WarnBeyondField(location, "line " + std::to_string(n), CarriedLine(n), v);
  }
  return v;
}

}  // namespace

double LeadingNumber(const std::string& text) {
  return ScanNumber(text).value;
}

bool HasLeadingNumber(const std::string& text) {
  return ScanNumber(text).found;
}

int16_t NumberToInt16(const std::string& text, int location) {
  return static_cast<int16_t>(RoundedChecked(text, -32768.0, 32767.0, location));
}

int32_t NumberToInt32(const std::string& text, int location) {
  return static_cast<int32_t>(RoundedChecked(text, -2147483648.0, 2147483647.0, location));
}

int16_t DropLineInt16(size_t n, int location, NumberUse use) {
  return static_cast<int16_t>(DropLineNumber(n, location, use, -32768.0, 32767.0));
}

int32_t DropLineInt32(size_t n, int location, NumberUse use) {
  return static_cast<int32_t>(DropLineNumber(n, location, use, -2147483648.0, 2147483647.0));
}

int16_t DropItemInt16(const std::string& text, int location, const std::string& what) {
  bool in_range = true;
  const int64_t v = RoundedClamped(text, -32768.0, 32767.0, in_range);
  if (!in_range) WarnBeyondField(location, what, text, v);
  return static_cast<int16_t>(v);
}

LineHandle NumberToLineHandle(const std::string& text, int location) {
  return static_cast<LineHandle>(RoundedChecked(text, -2147483648.0, kLargestLineHandle, location));
}

int16_t YesNoFlag(const std::string& item) {
  return item == "Y" ? -1 : 0;
}

int16_t PcbFlag(const std::string& item) {
  return item == "-1" ? -1 : 0;
}

std::string PcbFlagText(int16_t flag) {
  // The flag's number as text, sign position included, in the two bytes of the field.
  std::string text = flag < 0 ? std::to_string(flag) : " " + std::to_string(flag);
  text.resize(2, ' ');
  return text;
}

int16_t MinuteOfDay(const std::string& hhmm) {
  // Two characters at each end can hold nothing beyond 99, so no width check can fail here.
  int hours = NumberToInt16(Left(hhmm, 2), 0);
  int minutes = NumberToInt16(Right(hhmm, 2), 0);
  return static_cast<int16_t>(hours * 60 + minutes);
}

std::string DropFileUnreadable(const std::string& path) {
  const std::string full = g_platform.files->FullPath(ResolveDosPath(path));
  return "drop file " + path + (full != path ? " (" + full + ")" : "") +
         " cannot be opened (line 1 of the configuration names it, or -D)";
}

void CheckDropFile(const std::string& path, int location) {
  if (FileCanOpen(path)) return;
  LocalSetColour(kWhite, kBlack);
  LocalClearWindow();
  LocalBeep();
  LocalPutText(19, 20, "Error reading System File!!", kBrightRed, kBlack);
  DelaySeconds(4);
  throw DoorError{kErrFileNotFound, location, DropFileUnreadable(path)};
}

}  // namespace splbay
