// The sysop's two-row status line and key help on rows 24 and 25 of the local screen.
#pragma once

namespace splbay {

// minutes_used and minutes_left from the clock (run by DrawStatusLine every time it runs).
void UpdateTimeAccounting();

// Always brings minutes_used and minutes_left up to date; draws only while screen_display is set.
void DrawStatusLine();
// Toggles rows 24-25 between the key help and the status line.
void DrawSysopKeyHelp();

}  // namespace splbay
