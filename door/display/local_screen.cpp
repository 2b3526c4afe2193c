#include "door/display/local_screen.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "door/display/big_font.h"
#include "door/display/cp437.h"
#include "door/state.h"

namespace splbay {
namespace {

LocalScreenState& S() {
  return local_screen;
}

constexpr int kLastTextRow = 23;

uint16_t Blank(int attribute) {
  return static_cast<uint16_t>((attribute & 0xFF) << 8 | ' ');
}

void ClearCells(int from_row, int from_col, int to_row, int to_col) {
  for (int r = from_row; r <= to_row; ++r) {
    int c0 = r == from_row ? from_col : 0;
    int c1 = r == to_row ? to_col : kScreenCols - 1;
    for (int c = c0; c <= c1; ++c) S().cells[r * kScreenCols + c] = Blank(S().attribute);
  }
}

void ScrollWindowUp() {
  auto& s = S();
  for (int r = s.window_top; r < s.window_bottom; ++r)
    std::copy_n(&s.cells[(r + 1) * kScreenCols], kScreenCols, &s.cells[r * kScreenCols]);
  for (int c = 0; c < kScreenCols; ++c)
    s.cells[s.window_bottom * kScreenCols + c] = Blank(s.attribute);
}

void LineFeed() {
  auto& s = S();
  if (s.row == s.window_bottom) {
    ScrollWindowUp();
  } else if (s.row < kScreenRows - 1) {
    ++s.row;
  }
}

void PutGlyph(unsigned char ch) {
  auto& s = S();
  if (s.col >= kScreenCols) {  // ANSI.SYS wraps to the next line
    s.col = 0;
    LineFeed();
  }
  s.cells[s.row * kScreenCols + s.col] = static_cast<uint16_t>((s.attribute & 0xFF) << 8 | ch);
  ++s.col;
}

// ANSI colour order to PC colour numbers.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void ApplySgr(const std::vector<int>& params) {
  auto& s = S();
  if (params.empty()) {
    s.attribute = 7;
    return;
  }
  for (int p : params) {
    if (p == 0) {
      s.attribute = 7;
    } else if (p == 1) {
      s.attribute |= 0x08;
    } else if (p == 5) {
      s.attribute |= 0x80;
    } else if (p == 7) {
      int fg = s.attribute & 0x07, bg = (s.attribute >> 4) & 0x07;
      s.attribute = (s.attribute & 0x88) | (fg << 4) | bg;
    } else if (p == 8) {
      int bg = (s.attribute >> 4) & 0x07;
      s.attribute = (s.attribute & 0xF0) | bg;
    } else if (p >= 30 && p <= 37) {
      s.attribute = (s.attribute & ~0x07) | kAnsiToPc[p - 30];
    } else if (p >= 40 && p <= 47) {
      s.attribute = (s.attribute & ~0x70) | (kAnsiToPc[p - 40] << 4);
    }
  }
}

int Param(const std::vector<int>& p, size_t i, int fallback) {
  return i < p.size() && p[i] > 0 ? p[i] : fallback;
}

// The numbers of a control sequence's body, each at most 10000: "" gives none, "5;" gives 5 and 0.
std::vector<int> CsiParams(const std::string& body) {
  std::vector<int> p;
  int value = -1;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 10000) value = 10000;
    } else if (c == ';') {
      p.push_back(value < 0 ? 0 : value);
      value = -1;
    }
  }
  if (value >= 0 || !p.empty()) p.push_back(value < 0 ? 0 : value);
  return p;
}

// ESC [ ? 25 l and h hide and show the cursor; no other private mode shows on the screen.
void ApplyPrivateMode(const std::vector<int>& p, char final) {
  auto& s = S();
  if (final == 'l' && Param(p, 0, 0) == 25) s.cursor_visible = false;
  if (final == 'h' && Param(p, 0, 0) == 25) s.cursor_visible = true;
}

// ESC [ J: 0 from the cursor to the end of the screen, 1 from the start to the cursor, 2 all.
void EraseInDisplay(int mode) {
  auto& s = S();
  int col = std::min(s.col, kScreenCols - 1);
  if (mode == 2) {
    ClearCells(0, 0, kScreenRows - 1, kScreenCols - 1);
    s.row = 0;  // ANSI.SYS homes the cursor on a full clear
    s.col = 0;
  } else if (mode == 1) {
    ClearCells(0, 0, s.row, col);
  } else {
    ClearCells(s.row, col, kScreenRows - 1, kScreenCols - 1);
  }
}

// ESC [ K: the same three modes within the cursor's line.
void EraseInLine(int mode) {
  auto& s = S();
  int col = std::min(s.col, kScreenCols - 1);
  if (mode == 2) {
    ClearCells(s.row, 0, s.row, kScreenCols - 1);
  } else if (mode == 1) {
    ClearCells(s.row, 0, s.row, col);
  } else {
    ClearCells(s.row, col, s.row, kScreenCols - 1);
  }
}

void ApplyCsi(const std::string& body, char final) {
  auto& s = S();
  std::vector<int> p = CsiParams(body);
  if (!body.empty() && body[0] == '?') {
    ApplyPrivateMode(p, final);
    return;
  }
  switch (final) {
    case 'H':
    case 'f':
      s.row = std::clamp(Param(p, 0, 1), 1, kScreenRows) - 1;
      s.col = std::clamp(Param(p, 1, 1), 1, kScreenCols) - 1;
      break;
    case 'A':
      s.row = std::max(0, s.row - Param(p, 0, 1));
      break;
    case 'B':
      s.row = std::min(kScreenRows - 1, s.row + Param(p, 0, 1));
      break;
    case 'C':
      s.col = std::min(kScreenCols - 1, s.col + Param(p, 0, 1));
      break;
    case 'D':
      s.col = std::max(0, std::min(s.col, kScreenCols - 1) - Param(p, 0, 1));
      break;
    case 'J':
      EraseInDisplay(p.empty() ? 0 : p[0]);
      break;
    case 'K':
      EraseInLine(p.empty() ? 0 : p[0]);
      break;
    case 'm':
      ApplySgr(p);
      break;
    case 's':
      s.saved_row = s.row;
      s.saved_col = s.col;
      break;
    case 'u':
      s.row = s.saved_row;
      s.col = s.saved_col;
      break;
    case 'r':
      s.window_top = std::clamp(Param(p, 0, 1), 1, kScreenRows) - 1;
      s.window_bottom = std::clamp(Param(p, 1, kScreenRows), 1, kScreenRows) - 1;
      if (s.window_bottom < s.window_top) s.window_bottom = s.window_top;
      break;
    default:
      break;  // n (position report) and the rest change nothing on the screen
  }
}

// One more byte of an escape sequence under way. The terminal gets every byte as it comes; the
// shadow screen acts once the sequence is whole.
void ContinueEscape(unsigned char ch, std::string& out) {
  auto& s = S();
  out += static_cast<char>(ch);
  s.pending_escape.push_back(static_cast<char>(ch));
  const std::string& e = s.pending_escape;
  if (e.size() == 2 && ch != '[') {  // ESC followed by anything but [ : not a sequence
    if (ch == '7') {
      s.saved_row = s.row;
      s.saved_col = s.col;
    } else if (ch == '8') {
      s.row = s.saved_row;
      s.col = s.saved_col;
    }
    s.pending_escape.clear();
    return;
  }
  if (e.size() > 2 && ch >= 0x40 && ch <= 0x7E) {
    ApplyCsi(e.substr(2, e.size() - 3), static_cast<char>(ch));
    // ANSI.SYS homes the cursor on a full clear; a VT100 terminal leaves it where it was.
    if (e == "\x1b[2J") out += "\x1b[H";
    s.pending_escape.clear();
  } else if (e.size() > 40) {  // a runaway sequence changes nothing on the shadow screen
    s.pending_escape.clear();
  }
}

// The control characters the console acts on (ESC starts a sequence); false for any other byte.
bool ApplyControl(unsigned char ch, std::string& out) {
  auto& s = S();
  switch (ch) {
    case 27:
      s.pending_escape.assign(1, '\x1b');
      out += '\x1b';
      return true;
    case 13:
      s.col = 0;
      out += '\r';
      return true;
    case 10:
      LineFeed();
      out += '\n';
      return true;
    case 8:
      if (s.col > 0) --s.col;
      out += '\b';
      return true;
    case 9: {
      int next = std::min(kScreenCols - 1, (s.col / 8 + 1) * 8);
      while (s.col < next) PutGlyph(' ');
      out += '\t';
      return true;
    }
    case 12:
      ClearCells(0, 0, kScreenRows - 1, kScreenCols - 1);
      s.row = 0;
      s.col = 0;
      out += "\x1b[2J\x1b[H";  // a terminal takes a form feed for a line feed
      return true;
    case 7:
      out += '\a';
      return true;
    default:
      return false;
  }
}

// Feeds bytes through the interpreter; `out` receives what the real terminal should get.
void Interpret(std::string_view bytes, std::string& out, bool utf8) {
  for (unsigned char ch : bytes) {
    if (!S().pending_escape.empty()) {
      ContinueEscape(ch, out);
      continue;
    }
    if (ApplyControl(ch, out)) continue;
    // Past column 80 the terminal wraps by itself, as ANSI.SYS does; the bytes stay the caller's.
    PutGlyph(ch);
    if (utf8) {
      out += Cp437Utf8(ch);
    } else {
      out += static_cast<char>(ch);
    }
  }
}

void ToConsole(const std::string& bytes, bool force = false) {
  if (bytes.empty() || platform.console == nullptr || !platform.console->Present()) return;
  if (!force && session.screen_display == 0) return;
  platform.console->Write(bytes);
}

// Window and cursor controls mean something only to a terminal; a scripted session's standard
// output gets the session's bytes alone.
void ToTerminal(const std::string& bytes) {
  if (platform.console && platform.console->Present() && platform.console->IsTerminal())
    platform.console->Write(bytes);
}

bool Utf8Console() {
  return platform.console != nullptr && platform.console->Utf8();
}

std::string Cup(int row, int col) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, col);
  return buf;
}

// The terminal row that ends a window whose last shadow row is `bottom` (1-based).
int TerminalBottom(int bottom) {
  if (bottom <= kLastTextRow) return bottom;
  int rows = S().terminal_rows;
  return std::min(rows, bottom + std::max(0, rows - kScreenRows));
}

// The cursor's place on the terminal; empty when its row is not shown there.
std::string CupMapped(int row, int col) {
  int terminal_row = TerminalRow(row);
  return terminal_row > 0 ? Cup(terminal_row, col) : std::string();
}

std::string SgrFor(int attribute) {
  static const char* kFg[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
  std::string s = "\x1b[0";
  if (attribute & 0x08) s += ";1";
  if (attribute & 0x80) s += ";5";
  s += ";";
  s += kFg[attribute & 7];
  s += ";4";
  s += kFg[(attribute >> 4) & 7][1];
  s += "m";
  return s;
}

// Rows 24 and 25 as the terminal shows them: saved and restored with the cursor and colour
// around them, so the text window's output goes on where it was.
std::string StatusRowsBytes() {
  auto& s = S();
  const bool utf8 = Utf8Console();
  std::string out =
      "\x1b"
      "7";
  for (int r = kLastTextRow; r < kScreenRows; ++r) {
    int terminal_row = TerminalRow(r + 1);
    if (terminal_row == 0) continue;
    out += Cup(terminal_row, 1);
    int current = -1;
    // the last cell of the last row would scroll the screen on some terminals
    int cols = terminal_row >= s.terminal_rows ? kScreenCols - 1 : kScreenCols;
    for (int c = 0; c < cols; ++c) {
      uint16_t cell = s.cells[r * kScreenCols + c];
      if ((cell >> 8) != current) {
        current = cell >> 8;
        out += SgrFor(current);
      }
      unsigned char ch = static_cast<unsigned char>(cell & 0xFF);
      out += utf8 ? std::string(Cp437Utf8(ch)) : std::string(1, ch);
    }
  }
  return out +
         "\x1b"
         "8";
}

}  // namespace

void LocalWrite(std::string_view bytes, bool always) {
  // Rows 24 and 25 belong to the status line. A clear in the session's output (most ANSI screens
  // begin with ESC[2J) wipes them on the terminal as on ANSI.SYS, so they are put back at once
  // rather than at the next half-minute redraw.
  auto& s = S();
  const auto status_first = s.cells.begin() + kLastTextRow * kScreenCols;
  std::array<uint16_t, (kScreenRows - kLastTextRow) * kScreenCols> status_rows;
  std::copy(status_first, s.cells.end(), status_rows.begin());
  std::string out;
  Interpret(bytes, out, Utf8Console());
  if (!std::equal(status_rows.begin(), status_rows.end(), status_first)) {
    std::copy(status_rows.begin(), status_rows.end(), status_first);
    if (platform.console && platform.console->IsTerminal()) out += StatusRowsBytes();
  }
  ToConsole(out, always);
}

void LocalGotoXY(int row, int col) {
  auto& s = S();
  s.row = std::clamp(row, 1, kScreenRows) - 1;
  s.col = std::clamp(col, 1, kScreenCols) - 1;
  ToConsole(CupMapped(s.row + 1, s.col + 1));
}

void LocalSetWindow(int top, int bottom) {
  auto& s = S();
  s.window_top = std::clamp(top, 1, kScreenRows) - 1;
  s.window_bottom = std::clamp(bottom, top, kScreenRows) - 1;
  // Setting the scroll region homes a real terminal's cursor: put it back.
  char buf[48];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dr", s.window_top + 1,
                TerminalBottom(s.window_bottom + 1));
  ToTerminal(buf + CupMapped(s.row + 1, s.col + 1));
}

void LocalSetColour(int fg, int bg) {
  S().attribute = MakeAttribute(fg, bg);
  ToConsole(SgrFor(S().attribute));
}

void LocalShowCursor(bool visible) {
  S().cursor_visible = visible;
  ToTerminal(visible ? "\x1b[?25h" : "\x1b[?25l");
}

void LocalClearWindow() {
  auto& s = S();
  ClearCells(s.window_top, 0, s.window_bottom, kScreenCols - 1);
  s.row = s.window_top;
  s.col = 0;
  std::string out = SgrFor(s.attribute);
  for (int r = s.window_top; r <= s.window_bottom; ++r) {
    if (TerminalRow(r + 1) > 0) out += CupMapped(r + 1, 1) + "\x1b[2K";
  }
  out += CupMapped(s.row + 1, 1);
  ToConsole(out, true);
}

void LocalPutText(int row, int col, std::string_view text, int fg, int bg) {
  if (row < 1 || row > kScreenRows) return;
  int attribute = MakeAttribute(fg, bg);
  const bool shown = TerminalRow(row) > 0;
  std::string out =
      "\x1b"
      "7" +
      CupMapped(row, col) + SgrFor(attribute);
  bool utf8 = Utf8Console();
  int c = col - 1;
  for (unsigned char ch : text) {
    if (c < 0 || c >= kScreenCols) break;
    S().cells[(row - 1) * kScreenCols + c] = static_cast<uint16_t>(attribute << 8 | ch);
    if (utf8) {
      out += Cp437Utf8(ch);
    } else {
      out += static_cast<char>(ch);
    }
    ++c;
  }
  out +=
      "\x1b"
      "8";
  // The rows of the status line are drawn whether or not the session's copy is shown; callers
  // decide.
  if (shown && platform.console && platform.console->Present() && platform.console->IsTerminal())
    platform.console->Write(out);
}

void LocalBeep() {
  if (platform.console && platform.console->Present() && platform.console->IsTerminal())
    platform.console->Write("\a");
}

int LocalCursorRow() {
  return std::min(S().row, kScreenRows - 1) + 1;
}
int LocalCursorCol() {
  return std::min(S().col, kScreenCols - 1) + 1;
}

void LocalRepaint() {
  if (!platform.console || !platform.console->Present() || !platform.console->IsTerminal()) return;
  auto& s = S();
  bool utf8 = Utf8Console();
  std::string out = "\x1b[r\x1b[0m\x1b[2J";
  int current = -1;
  for (int r = 0; r < kScreenRows; ++r) {
    int terminal_row = TerminalRow(r + 1);
    if (terminal_row == 0) continue;
    out += Cup(terminal_row, 1);
    // the last cell of the last row would scroll the screen on some terminals
    int cols = terminal_row >= s.terminal_rows ? kScreenCols - 1 : kScreenCols;
    for (int c = 0; c < cols; ++c) {
      uint16_t cell = s.cells[r * kScreenCols + c];
      int attribute = cell >> 8;
      if (attribute != current) {
        out += SgrFor(attribute);
        current = attribute;
      }
      unsigned char ch = static_cast<unsigned char>(cell & 0xFF);
      out += utf8 ? std::string(Cp437Utf8(ch)) : std::string(1, ch);
    }
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dr", s.window_top + 1,
                TerminalBottom(s.window_bottom + 1));
  out += buf + SgrFor(s.attribute) + CupMapped(LocalCursorRow(), LocalCursorCol());
  out += s.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
  platform.console->Write(out);
}

int TerminalRow(int row) {
  if (row <= kLastTextRow) return row;
  int rows = S().terminal_rows;
  if (rows >= kScreenRows) return row + rows - kScreenRows;
  if (rows == kScreenRows - 1 && row == kScreenRows - 1) return rows;
  return 0;  // no room below the text window for this status row
}

bool LocalCheckResize() {
  if (!platform.console || !platform.console->Present() || !platform.console->IsTerminal())
    return false;
  int rows = platform.console->Rows();
  if (rows == S().terminal_rows) return false;
  S().terminal_rows = rows;
  LocalRepaint();
  return true;
}

void LocalScreenStart() {
  auto& s = S();
  s.window_top = 0;
  s.window_bottom = 22;
  if (!platform.console || !platform.console->Present() || !platform.console->IsTerminal()) return;
  s.terminal_rows = platform.console->Rows();
  platform.console->Write("\x1b[0m\x1b[2J\x1b[1;23r\x1b[H");
}

void LocalScreenEnd() {
  if (!platform.console || !platform.console->Present() || !platform.console->IsTerminal()) return;
  // The status rows go; the sysop's shell prompt comes back below the session's last words.
  platform.console->Write("\x1b[r\x1b[0m\x1b[24;1H\x1b[J\x1b[?25h");
}

void DrawBigText(const std::string& text, const std::string& fill, int row, int col,
                 int attribute) {
  if (text.empty()) return;
  char fill_char = fill.empty() ? static_cast<char>(219) : fill[0];
  int last_row = -1, last_col = -1;
  for (int r = 0; r < 8; ++r) {
    for (size_t k = 0; k < text.size(); ++k) {
      unsigned char ch = static_cast<unsigned char>(text[k]);
      if (ch < 32 || ch > 127) continue;
      uint8_t bits = kBigFont[ch - 32][r];
      for (int b = 0; b < 8; ++b) {
        if (!(bits & (0x80 >> b))) continue;
        int cr = row + r, cc = col + static_cast<int>(8 * k) + b;
        if (cr < 1 || cr > kScreenRows || cc < 1 || cc > kScreenCols) continue;
        ColourPair pair = SplitAttribute(attribute);
        LocalPutText(cr, cc, std::string(1, fill_char), pair.fg, pair.bg);
        last_row = cr;
        last_col = cc;
      }
    }
  }
  if (last_row > 0) {
    S().row = last_row - 1;
    S().col = last_col - 1;
  }
}

CellPosition LocalBackspace() {
  auto& s = S();
  int r = std::min(s.row, kScreenRows - 1), c = std::min(s.col, kScreenCols - 1);
  if (c > 0) {
    --c;
  } else if (r > 0) {
    --r;
    c = kScreenCols - 1;
  }
  s.cells[r * kScreenCols + c] = Blank(s.attribute);
  s.row = r;
  s.col = c;
  ToConsole(CupMapped(r + 1, c + 1) + " " + CupMapped(r + 1, c + 1));
  return {r + 1, c + 1};
}

int MakeAttribute(int fg, int bg) {
  return ((fg & 16) * 8) | ((bg & 15) * 16) | (fg & 15);
}

ColourPair SplitAttribute(int attribute) {
  attribute &= 0xFF;
  return {(attribute & 15) + ((attribute & 0x80) ? 16 : 0), (attribute / 16) & 7};
}

void SaveTextScreen(SavedScreen& buffer, int, int) {
  buffer = S().cells;
}

uint16_t LocalCell(int row, int col) {
  return S().cells[(row - 1) * kScreenCols + (col - 1)];
}

std::string LocalRowText(int row) {
  std::string text;
  for (int c = 0; c < kScreenCols; ++c)
    text += static_cast<char>(S().cells[(row - 1) * kScreenCols + c] & 0xFF);
  return text;
}

void ResetLocalScreen() {
  local_screen = LocalScreenState{};
  for (auto& cell : local_screen.cells) cell = Blank(7);
}

}  // namespace splbay
