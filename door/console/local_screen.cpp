#include "door/console/local_screen.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "door/console/ansi_interpreter.h"
#include "door/console/big_font.h"
#include "door/line/cp437.h"
#include "door/platform/platform.h"
#include "door/session_record.h"

namespace splbay {
namespace {

LocalScreenState& S() {
  return g_local_screen;
}

constexpr int kLastTextRow = 23;

void ToConsole(const std::string& bytes, bool force = false) {
  if (bytes.empty() || g_platform.console == nullptr || !g_platform.console->Present()) return;
  if (!force && g_session.screen_display == 0) return;
  g_platform.console->Write(bytes);
}

// Window and cursor controls mean something only to a terminal; a scripted session's standard
// output gets the session's bytes alone.
void ToTerminal(const std::string& bytes) {
  if (g_platform.console && g_platform.console->Present() && g_platform.console->IsTerminal())
    g_platform.console->Write(bytes);
}

bool Utf8Console() {
  return g_platform.console != nullptr && g_platform.console->Utf8();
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
      out += TerminalGlyph(ch, utf8);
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
  InterpretAnsi(bytes, out, Utf8Console());
  if (!std::equal(status_rows.begin(), status_rows.end(), status_first)) {
    std::copy(status_rows.begin(), status_rows.end(), status_first);
    if (g_platform.console && g_platform.console->IsTerminal()) out += StatusRowsBytes();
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
    out += TerminalGlyph(ch, utf8);
    ++c;
  }
  out +=
      "\x1b"
      "8";
  // The rows of the status line are drawn whether or not the session's copy is shown; callers
  // decide.
  if (shown && g_platform.console && g_platform.console->Present() &&
      g_platform.console->IsTerminal())
    g_platform.console->Write(out);
}

void LocalBeep() {
  if (g_platform.console && g_platform.console->Present() && g_platform.console->IsTerminal())
    g_platform.console->Write("\a");
}

int LocalCursorRow() {
  return std::min(S().row, kScreenRows - 1) + 1;
}
int LocalCursorCol() {
  return std::min(S().col, kScreenCols - 1) + 1;
}

void LocalRepaint() {
  if (!g_platform.console || !g_platform.console->Present() || !g_platform.console->IsTerminal())
    return;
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
      out += TerminalGlyph(ch, utf8);
    }
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dr", s.window_top + 1,
                TerminalBottom(s.window_bottom + 1));
  out += buf + SgrFor(s.attribute) + CupMapped(LocalCursorRow(), LocalCursorCol());
  out += s.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
  g_platform.console->Write(out);
}

int TerminalRow(int row) {
  if (row <= kLastTextRow) return row;
  int rows = S().terminal_rows;
  if (rows >= kScreenRows) return row + rows - kScreenRows;
  if (rows == kScreenRows - 1 && row == kScreenRows - 1) return rows;
  return 0;  // no room below the text window for this status row
}

bool LocalCheckResize() {
  if (!g_platform.console || !g_platform.console->Present() || !g_platform.console->IsTerminal())
    return false;
  int rows = g_platform.console->Rows();
  if (rows == S().terminal_rows) return false;
  S().terminal_rows = rows;
  LocalRepaint();
  return true;
}

void LocalScreenStart() {
  auto& s = S();
  s.window_top = 0;
  s.window_bottom = 22;
  if (!g_platform.console || !g_platform.console->Present() || !g_platform.console->IsTerminal())
    return;
  s.terminal_rows = g_platform.console->Rows();
  g_platform.console->Write("\x1b[0m\x1b[2J\x1b[1;23r\x1b[H");
}

void LocalScreenEnd() {
  if (!g_platform.console || !g_platform.console->Present() || !g_platform.console->IsTerminal())
    return;
  // The status rows go; the sysop's shell prompt comes back below the session's last words.
  g_platform.console->Write("\x1b[r\x1b[0m\x1b[24;1H\x1b[J\x1b[?25h");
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
  s.cells[r * kScreenCols + c] = BlankCell(s.attribute);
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
  g_local_screen = LocalScreenState{};
  for (auto& cell : g_local_screen.cells) cell = BlankCell(7);
}

}  // namespace splbay
