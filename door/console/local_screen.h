// The sysop's local screen: a shadow 80x25 screen of characters and attributes kept from every
// byte written to the console, so the screen can be saved and replayed, plus the helpers that
// draw on it directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace splbay {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

using SavedScreen = std::array<uint16_t, kScreenRows * kScreenCols>;  // low byte char, high attr

// Writes bytes to the console device the way an ANSI console driver renders them: the shadow
// screen follows every sequence and the terminal gets the same bytes (CP437 shown through
// Unicode where the terminal speaks UTF-8).
// `always`: shown even while the session's local display is switched off (fatal messages).
void LocalWrite(std::string_view bytes, bool always = false);
// Puts the local cursor at a 1-based row and column.
void LocalGotoXY(int row, int col);
// Sets the text window (scroll region) to rows top..bottom.
void LocalSetWindow(int top, int bottom);
// Sets the colour used by following local output.
void LocalSetColour(int fg, int bg);
void LocalShowCursor(bool visible);
// Clears the text window in the current colour and homes the cursor.
void LocalClearWindow();
// Writes text at a 1-based position in the given colour, straight onto the screen (no scrolling,
// no escape interpretation): the status line and the big banner use it.
void LocalPutText(int row, int col, std::string_view text, int fg, int bg);
void LocalBeep();
// Cursor position of the shadow screen, 1-based.
int LocalCursorRow();
int LocalCursorCol();
// Brings the real terminal in line with the shadow screen (after a shell or a terminal reset).
void LocalRepaint();
// The terminal may have any height: the text window stays rows 1 to 23, the status rows 24 and
// 25 of the shadow screen show on its last two rows (25 rows or more), or row 24 alone on its
// last row (24 rows; row 25 is not shown). Re-lays the terminal when its height has changed;
// true when it had.
bool LocalCheckResize();
// The terminal row that shows a row of the shadow screen; 0 when it is not shown.
int TerminalRow(int row);

// Screen helpers.
void DrawBigText(const std::string& text, const std::string& fill, int row, int col, int attribute);
struct CellPosition {
  int row;
  int col;
};
CellPosition LocalBackspace();
int MakeAttribute(int fg, int bg);
struct ColourPair {
  int fg;
  int bg;
};
ColourPair SplitAttribute(int attribute);
void SaveTextScreen(SavedScreen& buffer, int page, int no_wait);

// Shadow screen access for the tests and the chat replay.
uint16_t LocalCell(int row, int col);
std::string LocalRowText(int row);  // the characters of a row (CP437 bytes)
void ResetLocalScreen();

}  // namespace splbay

namespace splbay {

// The shadow of the sysop's screen, kept from everything written to the console.
struct LocalScreenState {
  SavedScreen cells{};
  int row = 0, col = 0;  // cursor, 0-based
  int saved_row = 0, saved_col = 0;
  int attribute = 7;                                    // current attribute for written characters
  int window_top = 0, window_bottom = kScreenRows - 1;  // 0-based, inclusive
  bool cursor_visible = true;
  std::string pending_escape;       // an escape sequence cut between two writes
  int terminal_rows = kScreenRows;  // the height of the sysop's terminal
};

// The shadow screen, program-wide.
extern LocalScreenState g_local_screen;

// Starts and ends the local screen on the real console (text window, colours, cursor).
void LocalScreenStart();
void LocalScreenEnd();

}  // namespace splbay
