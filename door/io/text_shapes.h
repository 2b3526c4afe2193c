// The shapes of DisplayText that the door's screens use again and again, each one DisplayText
// call on a black background, so that a call site says what it shows rather than eleven numbers.
#pragma once

#include <string>

#include "door/console/colours.h"

namespace splbay {

// The last row of the text area: prompts and one-line messages go here.
constexpr int kPromptRow = 23;

// A prompt from column 1 of the prompt row, with colour markup; the answer is typed after it.
void ShowPrompt(const std::string& text, int fg);
// A one-line message centred on the prompt row, with colour markup.
void ShowCentredMessage(const std::string& text, int fg);
// A line centred on `row` (0: the current row), without markup, followed by a line end.
void ShowCentredLine(const std::string& text, int fg, int row);
// A line at the current position, with colour markup, followed by a line end (listings).
void ShowLine(const std::string& text, int fg);
// Moves the cursor to `row` and keeps its column, showing nothing (before a single-key answer).
void CursorToRow(int row);

}  // namespace splbay
