// The console's ANSI interpreter: turns the bytes written to the sysop's screen into changes of
// the shadow screen (local_screen.h), the way ANSI.SYS renders them, and into the bytes the real
// terminal gets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/console/local_screen.h"

namespace splbay {

// Feeds bytes through the interpreter; `out` receives what the real terminal should get (CP437
// shown through Unicode when `utf8`). A sequence cut between two calls carries on in the next.
void InterpretAnsi(std::string_view bytes, std::string& out, bool utf8);

// What the terminal is sent to show the CP437 character `ch`: its Unicode form for a UTF-8
// terminal, else the byte itself unless it is a control, which shows as a dot.
std::string TerminalGlyph(unsigned char ch, bool utf8);

// A blank cell in the given attribute.
uint16_t BlankCell(int attribute);
// Blanks the cells from one 0-based position to another, inclusive, in the current attribute.
void ClearCells(int from_row, int from_col, int to_row, int to_col);

}  // namespace splbay
