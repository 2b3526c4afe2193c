/*
 * Small services for the door's statements: pauses that end early on termination or lost carrier,
 * disk and file checks that turn a DOS name into a host path with ResolveDosPath before asking
 * g_platform.files, and BASIC-style text, number and date formatting with 1-based positions.
 * Decimal text is scanned into a DecimalLiteral, which DecimalLiteralText rebuilds as text that
 * strtod reads. The platform functions dereference g_platform's members, so those must be set
 * before they run. PrintableText renders any bytes as readable text.
 */
#include "door/platform/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "door/platform/dos_path.h"
#include "door/platform/platform.h"

namespace splbay {

// Waits on the monotonic clock in slices of at most one second, rechecking termination and carrier
// before each slice, so a long pause still ends within about a second of either.
void DelaySeconds(int n) {
  if (n == 0) return;
  // The count is an unsigned 16-bit number of seconds, so a negative count is a very long wait
  // (-1 is 65,535 seconds), never no wait at all.
  unsigned count = static_cast<uint16_t>(n);
  // A pause is for a caller to read something: once the caller is gone, or the BBS wants the
  // node back, nobody is waiting for it.
  const bool line = g_platform.line && g_platform.line->IsOpen();
  // For n = 3: until is now + 3, and three waits of 1000 ms follow unless something ends them.
  const double until = g_platform.clock->Monotonic() + static_cast<double>(count);
  for (;;) {
    if (g_platform.processes->TerminationRequested()) return;
    if (line && !g_platform.line->CarrierPresent()) return;
    const double left = until - g_platform.clock->Monotonic();
    if (left <= 0) return;
    // A second at most per wait, so the millisecond count never overflows.
    const int ms = static_cast<int>(std::lround(std::min(left, 1.0) * 1000.0));
    // A remainder under half a millisecond rounds to 0 and ends the pause rather than passing a
    // zero wait.
    if (ms <= 0) return;
    if (g_platform.clock->WaitForHangUp(line, ms)) return;
  }
}

// "C" and "C:" both mean the root of drive C, and a longer name is resolved as a path. Gives -1
// when the drive has no mapping or the free-space query fails.
int64_t DiskFreeBytes(const std::string& drive) {
  std::string where;
  if (drive.empty()) {
    where = ".";
  } else if (drive.size() == 1 || (drive.size() == 2 && drive[1] == ':')) {
    where = ResolveDosPath(drive.substr(0, 1) + ":\\");
  } else {
    where = ResolveDosPath(drive);
  }
  if (where.empty()) return -1;
  int64_t bytes = 0;
  if (g_platform.files->FreeBytes(where, bytes) != 0) return -1;
  return bytes;
}

// False for an empty name or an unmapped drive, without asking the file system.
bool FileCanOpen(const std::string& name) {
  if (name.empty()) return false;
  std::string path = ResolveDosPath(name);
  if (path.empty()) return false;
  return g_platform.files->CanOpenForReading(path);
}

// Returns 0 when the file exists, and -1 when it is absent, the name is empty or the drive has no
// mapping.
int FileMissing(const std::string& name) {
  if (name.empty()) return -1;
  std::string path = ResolveDosPath(name);
  if (path.empty()) return -1;
  return g_platform.files->Exists(path) ? 0 : -1;
}

DosVersion GetDosVersion() {
  // The platform reports DOS 7.0 unless a test environment says otherwise (SPLBAY_DOS_VERSION).
  auto v = g_platform.processes->Getenv("SPLBAY_DOS_VERSION");
  if (v && !v->empty()) {
    int major = 0, minor = 0;
    std::sscanf(v->c_str(), "%d.%d", &major, &minor);
    // Text sscanf cannot read, such as "abc", leaves major at 0 and reports version 1.0; "6" gives
    // 6.0.
    if (major == 0) return {1, 0};
    return {major, minor};
  }
  return {7, 0};
}

// Words are split by runs of blanks and counted from 1; asking for a word past the last gives an
// empty string.
std::string NthWord(const std::string& s, int n) {
  if (s.empty() || n < 1) return "";
  int word = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    size_t start = i;
    while (i < s.size() && s[i] != ' ') ++i;
    if (++word == n) return s.substr(start, i - start);
  }
  return "";
}

int WordCount(const std::string& s) {
  int count = 0;
  bool in_word = false;
  for (char c : s) {
    if (c == ' ') {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      ++count;
    }
  }
  return count;
}

// Splits the text at each blank and fills lines greedily up to width.
std::vector<std::string> WrapWords(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t blank = text.find(' ', start);
    if (blank == std::string::npos) blank = text.size();
    const std::string word = text.substr(start, blank - start);
    // A word that does not fit starts a new line, and a single word longer than width still gets a
    // line of its own.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = blank + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string Left(const std::string& s, int n) {
  if (n <= 0) return "";
  return s.substr(0, static_cast<size_t>(n));
}

std::string Right(const std::string& s, int n) {
  if (n <= 0) return "";
  size_t k = static_cast<size_t>(n);
  return k >= s.size() ? s : s.substr(s.size() - k);
}

// 1-based like BASIC's MID$, and substr clamps a count past the end: Mid("ABCDEF", 5, 10) gives
// "EF".
std::string Mid(const std::string& s, int start, int n) {
  if (start < 1 || n <= 0 || static_cast<size_t>(start) > s.size()) return "";
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n));
}

std::string BlankString(int n) {
  return n > 0 ? std::string(static_cast<size_t>(n), ' ') : "";
}

std::string TrimLeft(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b);
}

std::string TrimRight(const std::string& s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}

std::string Trim(const std::string& s) {
  return TrimLeft(TrimRight(s));
}

std::string UpperCase(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string LowerCase(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Non-negative numbers get a leading blank in place of a sign, as BASIC prints them: 5 gives " 5",
// -5 gives "-5".
std::string NumberString(int64_t n) {
  return n < 0 ? std::to_string(n) : " " + std::to_string(n);
}

std::string NumberItem(int64_t n) {
  return NumberString(n) + " ";
}

namespace {
std::string Two(int v) {
  char buf[8];
  // Only the last two digits show, so a year of 1999 gives "99".
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}
}  // namespace

std::string TimeHHMM(const LocalTime& t) {
  return Two(t.hour) + ":" + Two(t.minute);
}
std::string TimeHHMMSS(const LocalTime& t) {
  return TimeHHMM(t) + ":" + Two(t.second);
}
std::string DateMMDDYYYY(const LocalTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}
std::string DateMMDDYY(const LocalTime& t) {
  return Two(t.month) + "-" + Two(t.day) + "-" + Two(t.year);
}

}  // namespace splbay

namespace splbay {

namespace {
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

// Reads an optional sign, digits and a fraction, skipping blanks even between digits, so "- 1 2.5"
// gives negative, whole "12", fraction "5". E or D starts an exponent only when digits follow it.
DecimalLiteral ScanDecimalLiteral(std::string_view text) {
  DecimalLiteral lit;
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skip_blanks();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    lit.negative = text[i] == '-';
    ++i;
  }
  for (skip_blanks(); i < text.size() && IsDigit(text[i]); skip_blanks()) lit.whole += text[i++];
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (skip_blanks(); i < text.size() && IsDigit(text[i]); skip_blanks())
      lit.fraction += text[i++];
  }
  // Without a digit before or after the point the text is no number, and an empty literal is
  // returned.
  if (lit.whole.empty() && lit.fraction.empty()) return DecimalLiteral{};
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    std::string exp;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp += text[j++];
    size_t digits_at = exp.size();
    for (;;) {
      while (j < text.size() && text[j] == ' ') ++j;
      if (j >= text.size() || !IsDigit(text[j])) break;
      exp += text[j++];
    }
    // An exponent letter without digits does not continue the number.
    if (exp.size() > digits_at) lit.exponent = exp;
  }
  return lit;
}

// A missing whole part becomes "0" and a D exponent is written as e, so ".5D3" becomes "0.5e3" for
// strtod.
std::string DecimalLiteralText(const DecimalLiteral& lit) {
  std::string s = lit.negative ? "-" : "";
  s += lit.whole.empty() ? "0" : lit.whole;
  if (!lit.fraction.empty()) s += "." + lit.fraction;
  if (!lit.exponent.empty()) s += "e" + lit.exponent;
  return s;
}

double ReadDecimalNumber(const std::string& text) {
  DecimalLiteral lit = ScanDecimalLiteral(text);
  // Text with no digits reads as 0.
  if (lit.whole.empty() && lit.fraction.empty()) return 0;
  return std::strtod(DecimalLiteralText(lit).c_str(), nullptr);
}

}  // namespace splbay

namespace splbay {

// Printable ASCII and whole UTF-8 characters pass through, and any other byte becomes \x and two
// hex digits; a tab, for example, becomes "\x09".
std::string PrintableText(std::string_view text) {
  std::string out;
  auto escape = [&out](unsigned char b) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A whole UTF-8 character of U+00A0 or above passes; anything else is escaped byte by byte.
    size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    if (length > 0 && i + length <= text.size()) {
      bool whole = true;
      for (size_t k = 1; k < length; ++k)
        whole = whole && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      // Two-byte sequences C2 80 through C2 9F encode the C1 control characters, which are escaped
      // like other control bytes.
      const bool c1 = b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
      if (whole && !c1) {
        out.append(text.substr(i, length));
        i += length;
        continue;
      }
    }
    escape(b);
    ++i;
  }
  return out;
}

}  // namespace splbay
