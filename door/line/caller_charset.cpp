/*
 * Converts between the door's code page 437 and the caller's terminal. Output runs byte by byte
 * through an escape tracker whose state lives in the caller's Utf8OutputState, so a sequence cut
 * between two sends still passes whole and a full clear still gets its cursor home. Keys are
 * decoded one received byte at a time into Utf8KeyState. The remaining functions parse the charset
 * name and find a cursor-position report.
 */
#include "door/line/caller_charset.h"

#include <cctype>

#include "door/line/cp437.h"

namespace splbay {
namespace {

constexpr unsigned char kEscape = 27;
constexpr size_t kLongestEscape = 40;  // a runaway sequence ends there, as on the console

// The controls the door sends as controls; every other byte is a character of code page 437.
bool PassesAsControl(unsigned char ch) {
  return ch == 0 || ch == 7 || ch == 8 || ch == 9 || ch == 10 || ch == 12 || ch == 13;
}

// The escape sequence in `e` (ESC first) is whole.
bool EscapeEnds(const std::string& e) {
  // ESC followed by one byte other than '[' is whole. After ESC [ the sequence ends at a byte from
  // 0x40 to 0x7E, so ESC [ 2 J ends at J. A sequence longer than 40 bytes ends regardless.
  if (e.size() == 2) return e[1] != '[';
  if (e.size() > 2) {
    const auto last = static_cast<unsigned char>(e.back());
    if (last >= 0x40 && last <= 0x7E) return true;
  }
  return e.size() > kLongestEscape;
}

bool ReadNumber(std::string_view s, size_t& at, int& value) {
  size_t start = at;
  value = 0;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
    // Extra digits are still consumed but no longer added, so the value stays below 1,000,000.
    if (value < 100000) value = value * 10 + (s[at] - '0');
    ++at;
  }
  return at > start;
}

}  // namespace

std::optional<CallerCharset> ParseCallerCharset(std::string_view name) {
  std::string upper;
  for (char c : name) {
    // Dashes and underscores are dropped before the comparison, so "utf-8" and "UTF_8" both become
    // "UTF8".
    if (c != '-' && c != '_')
      upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (upper == "UTF8") return CallerCharset::kUtf8;
  if (upper == "CP437" || upper == "IBM437" || upper == "437") return CallerCharset::kCp437;
  if (upper == "AUTO") return CallerCharset::kDetect;
  return std::nullopt;
}

std::optional<CursorReport> FindCursorReport(std::string_view received) {
  for (size_t at = received.find('\x1b'); at != std::string_view::npos;
       at = received.find('\x1b', at + 1)) {
    size_t i = at + 1;
    // A malformed candidate moves on to the next ESC. ESC [ 24 ; 80 R gives row 24, column 80, and
    // the R must follow the column digits at once.
    if (i >= received.size() || received[i] != '[') continue;
    ++i;
    CursorReport report;
    if (!ReadNumber(received, i, report.row)) continue;
    if (i >= received.size() || received[i] != ';') continue;
    ++i;
    if (!ReadNumber(received, i, report.col)) continue;
    if (i < received.size() && received[i] == 'R') return report;
  }
  return std::nullopt;
}

std::string CallerUtf8Bytes(Utf8OutputState& state, std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    const auto ch = static_cast<unsigned char>(c);
    if (!state.escape.empty()) {
      out += c;
      state.escape += c;
      if (EscapeEnds(state.escape)) {
        if (state.escape == "\x1b[2J") out += "\x1b[H";
        state.escape.clear();
      }
    } else if (ch == kEscape) {
      out += c;
      state.escape.assign(1, c);
    } else if (PassesAsControl(ch)) {
      out += c;
    } else {
      out += Cp437Utf8(ch);
    }
  }
  return out;
}

std::string CallerCp437Bytes(Utf8OutputState& state, std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    out += c;
    if (!state.escape.empty()) {
      state.escape += c;
      if (EscapeEnds(state.escape)) {
        if (state.escape == "\x1b[2J") out += "\x1b[H";
        state.escape.clear();
      }
    } else if (static_cast<unsigned char>(c) == kEscape) {
      state.escape.assign(1, c);
    }
  }
  return out;
}

void DecodeUtf8Key(Utf8KeyState& s, unsigned char byte, std::string& keys) {
  if (s.needed > 0) {
    if ((byte & 0xC0) == 0x80) {
      s.code = s.code << 6 | (byte & 0x3F);
      if (--s.needed > 0) return;
      // Traced with C3 A9: C3 leaves code 3 with least 0x80, and A9 adds 0x29, giving 3 << 6 |
      // 0x29 = 0xE9, which is valid. E0 80 80 gives 0, below its least of 0x800, so it is an
      // overlong form.
      const bool valid =
          s.code >= s.least && s.code <= 0x10FFFF && !(s.code >= 0xD800 && s.code <= 0xDFFF);
      const int pc = valid ? Cp437FromUnicode(s.code) : -1;
      // Only a result of 0x80 or more is kept. Anything lower, including the -1 for an invalid
      // code, gives '?'.
      keys += pc >= 0x80 ? static_cast<char>(pc) : '?';
      return;
    }
    // The character broke off: it counts as one unknown character, and this byte starts afresh.
    s.needed = 0;
    keys += '?';
  }
  if (byte < 0x80) {
    keys += static_cast<char>(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    // C0, C1 and bytes from F5 up fall to '?' below. C0 and C1 can only start overlong forms, and
    // F5 and up would pass 0x10FFFF.
    s = Utf8KeyState{static_cast<uint32_t>(byte & 0x1F), 0x80, 1};
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    s = Utf8KeyState{static_cast<uint32_t>(byte & 0x0F), 0x800, 2};
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    s = Utf8KeyState{static_cast<uint32_t>(byte & 0x07), 0x10000, 3};
  } else {
    keys += '?';  // a continuation byte on its own, or a byte UTF-8 never uses
  }
}

}  // namespace splbay
