#include "door/io/display_text.h"

#include <algorithm>

#include "door/console/local_screen.h"
#include "door/io/status_line.h"
#include "door/line/caller_line.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/session_record.h"

namespace splbay {
namespace {

const std::string kEsc = "\x1b";
const std::string kReset = "\x1b[0m";

int MarkerColour(char c) {
  switch (c) {
    case '~':
      return 9;
    case '`':
      return 10;
    case '@':
      return 11;
    case '^':
      return 12;
    case '|':
      return 13;
    case '{':
      return 14;
    case '}':
      return 15;
    default:
      return -1;
  }
}

bool IsMarker(char c) {
  return MarkerColour(c) >= 0;
}

std::string Sequence(int fg, int bg) {
  ColourSequence s = BuildColourSequence(fg, bg);
  return s.fg + s.bg;
}

// Blinking: a bright colour gets its sequence twice, the second with intensity digit 5; a normal
// one a single sequence with digit 5. `text` starts with the sequence for `fg`.
std::string ApplyBlink(const std::string& seq, std::string text, int fg) {
  if (fg > 7) {
    text = seq + text;
    text[12] = '5';
  } else {
    text[2] = '5';
  }
  return text;
}

// Removes prefix characters standing before a marker from the plain text. The walk goes on at the
// next position after a deletion, so a character moved into a deleted place is not examined
// again: the plain text must match what the caller's screen shows, character for character, since
// its length decides the centring and the column advance.
void StripPrefixes(std::string& p) {
  size_t first_star = p.find('*'), first_pct = p.find('%');
  if (first_star == std::string::npos && first_pct == std::string::npos) return;
  size_t pos = std::min(first_star, first_pct);
  size_t end = p.size();
  for (; pos < end; ++pos) {
    if (pos + 2 < p.size() &&
        ((p[pos] == '%' && p[pos + 1] == '*') || (p[pos] == '*' && p[pos + 1] == '%')) &&
        IsMarker(p[pos + 2])) {
      p.erase(pos, 3);
    }
    if (pos + 1 < p.size() && (p[pos] == '*' || p[pos] == '%') && IsMarker(p[pos + 1])) {
      p.erase(pos, 2);
    }
  }
}

void DeleteFirstTwo(std::string& p, char c) {
  for (int n = 0; n < 2; ++n) {
    size_t at = p.find(c);
    if (at == std::string::npos) return;
    p.erase(at, 1);
  }
}

// The height the door's screens are made for: the text area and the row below it that a line
// end at row 23 moves to, so the next line end scrolls.
constexpr int kDoorScreenRows = 24;

// What the caller's Telnet client reported, or its pseudo-terminal's size; 0 when unknown.
int ReportedCallerRows() {
  return g_platform.line != nullptr ? g_platform.line->ScreenRows() : 0;
}

// The caller's scrolling height: 24 while the door keeps a taller screen's scrolling to rows 1
// to 24, else what the caller reported, else the PC's 25 rows. A screen too small for the door's
// 23-row text area counts as 23.
int CallerScreenRows() {
  constexpr int kPcScreenRows = 25;
  if (g_output.caller_area_rows > 0) return kDoorScreenRows;
  int rows = ReportedCallerRows();
  if (rows <= 0) return kPcScreenRows;
  return std::max(rows, 23);
}

// A terminal taller than 24 rows scrolls only at its own last row, so the two line ends that
// scroll a 24-row screen by one would leave the text of row 23 in place to be overwritten by the
// next line. A scroll region of rows 1 to 24 makes such a terminal scroll as a 24-row one does;
// it needs ANSI and a known height, and is set again after the caller's window changes height
// (terminals drop their margins on a resize). The region homes the cursor, so it goes out only
// just before the cursor is placed anew. Serial callers, 24-row callers and callers of unknown
// height get none of it.
std::string CallerScrollAreaBytes() {
  auto& o = g_output;
  if (g_session.local_mode != 0 || o.caller_area_released) return "";
  const int rows = g_session.ansi ? ReportedCallerRows() : 0;
  if (rows > kDoorScreenRows) {
    if (o.caller_area_rows == rows) return "";
    o.caller_area_rows = static_cast<int16_t>(rows);
    return "\x1b[1;" + std::to_string(kDoorScreenRows) + "r";
  }
  if (o.caller_area_rows == 0) return "";
  o.caller_area_rows = 0;
  return "\x1b[r";
}

// One line end to the caller, and the same move in the sysop's 23-row window. Below row 23 the
// caller's cursor goes on down while the caller's screen has rows left; only a line end on the
// caller's last row scrolls it, and then the sysop's window scrolls with it, so rows 1 to 23 stay
// the same on both.
void CallerLineEnd() {
  SerialSend("\r\n");
  if (g_output.screen_row < 23) {
    LocalWrite("\r\n");
  } else if (23 + g_output.caller_rows_below < CallerScreenRows()) {
    ++g_output.caller_rows_below;
    LocalWrite("\r");
  } else {
    LocalWrite("\r\n");
  }
}

}  // namespace

ColourSequence BuildColourSequence(int fg, int bg) {
  static const char* kFg[16] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;",
                                "[0;33;", "[0;37;", "[1;30;", "[1;34;", "[1;32;", "[1;36;",
                                "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  static const char* kBg[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
  if (g_session.colour == 0) return {kEsc + "[1;37;", "40m"};
  ColourSequence s;
  s.fg = kEsc + (fg >= 0 && fg <= 15 ? kFg[fg] : kFg[15]);
  s.bg = bg >= 1 && bg <= 7 ? kBg[bg] : kBg[0];
  return s;
}

RenderedText RenderMarkup(const std::string& text, int fg, int bg, int blink, int markup,
                          bool echo_raw) {
  const std::string base = Sequence(fg, bg);
  std::string c = base + text;
  if (blink) c = ApplyBlink(base, c, fg);
  std::string p = text;
  if (markup) {
    StripPrefixes(p);
    if (!echo_raw) {
      for (size_t i = 0; i < c.size(); ++i) {
        char marker = c[i];
        if (!IsMarker(marker)) continue;
        size_t j = c.find(marker, i + 1);
        if (j == std::string::npos) continue;
        bool normal = false, span_blink = false;
        size_t b_len = i;
        if (i >= 2 &&
            ((c[i - 2] == '%' && c[i - 1] == '*') || (c[i - 2] == '*' && c[i - 1] == '%'))) {
          normal = span_blink = true;
          b_len = i - 2;
        } else if (i >= 1 && c[i - 1] == '*') {
          normal = true;
          b_len = i - 1;
        } else if (i >= 1 && c[i - 1] == '%') {
          span_blink = true;
          b_len = i - 1;
        }
        int k = MarkerColour(marker) - (normal ? 8 : 0);
        DeleteFirstTwo(p, marker);
        const std::string span_seq = Sequence(k, bg);
        std::string t = span_seq + c.substr(i + 1, j - i - 1);
        if (span_blink) t = ApplyBlink(span_seq, t, k);
        std::string r = base + c.substr(j + 1);
        if (blink) r = ApplyBlink(base, r, fg);
        c = c.substr(0, b_len) + kReset + t + kReset + r;
      }
    }
  }
  return {c, p};
}

void DisplayText(const std::string& text, const TextOptions& options) {
  if (options.row != 0) g_output.screen_row = static_cast<int16_t>(options.row);
  if (options.col != 0) g_output.screen_col = static_cast<int16_t>(options.col);
  const std::string t = options.letter_case == 1    ? UpperCase(text)
                        : options.letter_case == -1 ? LowerCase(text)
                                                    : text;
  RenderedText r =
      RenderMarkup(t, options.fg, options.bg, options.blink, options.markup, g_output.echo_raw);

  g_output.screen_row = std::clamp<int16_t>(g_output.screen_row, 1, 23);
  g_output.screen_col = std::clamp<int16_t>(g_output.screen_col, 1, 80);
  int plain_len = static_cast<int>(r.plain.size());
  if (options.centre && plain_len <= 80) {
    g_output.screen_col = static_cast<int16_t>(80 - plain_len >= 2 ? (80 - plain_len) / 2 : 1);
  }

  std::string o;
  if (g_session.ansi) {
    o = "\x1b[" + std::to_string(g_output.screen_row) + ";" + std::to_string(g_output.screen_col) +
        "f" + (g_session.colour ? r.coloured : r.plain) + kReset;
  } else {
    o = r.plain;
  }

  LocalGotoXY(g_output.screen_row, g_output.screen_col);
  LocalWrite(o);
  if (g_session.ansi) g_output.caller_rows_below = 0;
  if (!g_session.local_mode) {
    // O begins with the cursor position, which the scroll region's homing needs.
    const std::string area = g_session.ansi ? CallerScrollAreaBytes() : std::string();
    SerialSend(area + (options.beep ? o + "\a" : o));
  }

  g_output.screen_col = static_cast<int16_t>(std::min(80, g_output.screen_col + plain_len));
  if (options.newline) SendNewLines(1);
  // The local copy ended with its own reset, exactly as the caller's did; the console's colour
  // state follows the sequences alone, so nothing more is set here.
  g_output.echo_raw = false;
}

void ClearScreen(int bg) {
  g_output.screen_row = 1;
  g_output.screen_col = 1;
  g_output.caller_rows_below = 0;
  if (bg >= 8 && bg <= 15) {
    bg -= 8;
  } else if (bg >= 16 && bg <= 23) {
    bg -= 16;
  } else if (bg >= 24 && bg <= 31) {
    bg -= 24;
  } else if (bg >= 32) {
    bg = 0;
  }
  std::string x = Sequence(15, bg) + "\x1b[2J";
  if (!g_session.local_mode) {
    SerialSend(g_session.ansi ? CallerScrollAreaBytes() + x : std::string("\f"));
  }
  // The shadow screen follows even while the sysop has the local copy switched off.
  LocalGotoXY(1, 1);
  LocalWrite(x);
  if (g_session.screen_display) DrawStatusLine();
}

void ClearToEol(int row, int col, int bg) {
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  std::string x = Sequence(15, bg) + "\x1b[0K";
  // No line end after it: on row 23 one would scroll the sysop's text window where the caller's
  // screen stays put.
  LocalGotoXY(row, col);
  LocalWrite(x);
  if (!g_session.local_mode) {
    DisplayText("", {.row = row, .col = col});
    if (g_session.ansi) SerialSend(x);
  }
  DisplayText("", {});
  LocalGotoXY(g_output.screen_row, g_output.screen_col);
}

void ReleaseCallerScrollArea() {
  auto& o = g_output;
  if (o.caller_area_released) return;
  o.caller_area_released = true;
  if (o.caller_area_rows == 0 || g_session.local_mode != 0 || SerialNoCarrier()) return;
  o.caller_area_rows = 0;
  // Releasing homes the cursor: it goes back to where the door's output ended.
  const int row = std::clamp(o.screen_row + o.caller_rows_below, 1, kDoorScreenRows);
  const int col = std::clamp<int>(o.screen_col, 1, 80);
  SerialSend("\x1b[r\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

void SendNewLines(int count) {
  if (count < 1) return;
  for (int i = 0; i < count; ++i) {
    if (g_session.local_mode) {
      LocalWrite("\r\n");
      if (++g_output.screen_row > 23) g_output.screen_row = 23;
      continue;
    }
    CallerLineEnd();
    if (++g_output.screen_row > 23) {
      g_output.screen_row = 23;
      CallerLineEnd();
    }
  }
  g_output.screen_col = 1;
}

}  // namespace splbay
