#include "door/console/ansi_interpreter.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "door/console/local_screen.h"
#include "door/line/cp437.h"

namespace splbay {
namespace {

LocalScreenState& S() {
  return g_local_screen;
}

}  // namespace

uint16_t BlankCell(int attribute) {
  return static_cast<uint16_t>((attribute & 0xFF) << 8 | ' ');
}

void ClearCells(int from_row, int from_col, int to_row, int to_col) {
  for (int r = from_row; r <= to_row; ++r) {
    int c0 = r == from_row ? from_col : 0;
    int c1 = r == to_row ? to_col : kScreenCols - 1;
    for (int c = c0; c <= c1; ++c) S().cells[r * kScreenCols + c] = BlankCell(S().attribute);
  }
}

namespace {

void ScrollWindowUp() {
  auto& s = S();
  for (int r = s.window_top; r < s.window_bottom; ++r)
    std::copy_n(&s.cells[(r + 1) * kScreenCols], kScreenCols, &s.cells[r * kScreenCols]);
  for (int c = 0; c < kScreenCols; ++c)
    s.cells[s.window_bottom * kScreenCols + c] = BlankCell(s.attribute);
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

// The control sequences the sysop's terminal is given: those the shadow screen follows itself
// (cursor, erase, colour, scroll region, saved position, the cursor's visibility). Anything else
// (a title or clipboard request, a device report that would type into the sysop's keyboard, a
// reset) could come from a caller or a drop file and is kept from the terminal.
bool PassedOn(const std::string& body, char final) {
  const bool private_mode = !body.empty() && body[0] == '?';
  for (size_t i = private_mode ? 1 : 0; i < body.size(); ++i)
    if (!(body[i] >= '0' && body[i] <= '9') && body[i] != ';') return false;
  if (private_mode) return (final == 'h' || final == 'l') && body == "?25";
  return std::string_view("HfABCDJKmsur").find(final) != std::string_view::npos;
}

// One more byte of an escape sequence under way. Nothing of it reaches the terminal until it is
// whole and known, then the whole sequence does.
void ContinueEscape(unsigned char ch, std::string& out) {
  auto& s = S();
  s.pending_escape.push_back(static_cast<char>(ch));
  const std::string& e = s.pending_escape;
  if (e.size() == 2 && ch != '[') {  // ESC followed by anything but [ : not a sequence
    if (ch == '7') {
      s.saved_row = s.row;
      s.saved_col = s.col;
      out += e;
    } else if (ch == '8') {
      s.row = s.saved_row;
      s.col = s.saved_col;
      out += e;
    }
    s.pending_escape.clear();
    return;
  }
  if (e.size() > 2 && ch >= 0x40 && ch <= 0x7E) {
    const std::string body = e.substr(2, e.size() - 3);
    if (PassedOn(body, static_cast<char>(ch))) {
      ApplyCsi(body, static_cast<char>(ch));
      out += e;
      // ANSI.SYS homes the cursor on a full clear; a VT100 terminal leaves it where it was.
      if (e == "\x1b[2J") out += "\x1b[H";
    }
    s.pending_escape.clear();
  } else if (e.size() > 2 && (ch < 0x20 || ch > 0x7E)) {
    // A control or 8-bit byte inside a sequence: the sequence is broken and dropped.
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

}  // namespace

std::string TerminalGlyph(unsigned char ch, bool utf8) {
  if (utf8) return Cp437Utf8(ch);
  // A terminal that is not UTF-8 takes the bytes as they are: C0 and C1 controls and DEL would
  // act on it rather than show, so they show as a dot.
  if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) return ".";
  return std::string(1, static_cast<char>(ch));
}

void InterpretAnsi(std::string_view bytes, std::string& out, bool utf8) {
  for (unsigned char ch : bytes) {
    if (!S().pending_escape.empty()) {
      ContinueEscape(ch, out);
      continue;
    }
    if (ApplyControl(ch, out)) continue;
    // Past column 80 the terminal wraps by itself, as ANSI.SYS does; the bytes stay the caller's.
    PutGlyph(ch);
    out += TerminalGlyph(ch, utf8);
  }
}

}  // namespace splbay
