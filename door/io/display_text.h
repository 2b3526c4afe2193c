// The one output path to the caller and the local screen, with the inline colour markup.
#pragma once

#include <cstdint>
#include <string>

namespace splbay {

struct ColourSequence {
  std::string fg;  // ESC + "[0;30;" .. "[1;37;"
  std::string bg;  // "40m" .. "47m"
};

ColourSequence BuildColourSequence(int fg, int bg);

// How DisplayText shows its text; a call names only what differs from these (designated
// initialisers), so it reads as what it shows rather than ten numbers.
struct TextOptions {
  int fg = 0;  // colour 0..15 (16 added blinks on the sysop's screen)
  int bg = 0;  // 0..7
  bool blink = false;
  bool beep = false;     // a bell after the text, to the caller only
  int row = 0;           // 1..23; 0 keeps the current row
  int col = 0;           // 1..80; 0 keeps the current column
  bool newline = false;  // a line end after the text
  bool centre = false;   // centred on the row when it fits
  int letter_case = 0;   // 1 upper case, -1 lower case, 0 as given
  bool markup = false;   // the text carries colour markup
};

void DisplayText(const std::string& text, const TextOptions& options);
void ClearScreen(int bg);
void ClearToEol(int row, int col, int bg);
void SendNewLines(int count);
// Gives a caller taller than 24 rows its whole screen back (the door keeps its scrolling to rows
// 1 to 24 while it talks to it) and leaves the cursor where the door's output ended. Once
// released it stays released; nothing is sent when it was never kept.
void ReleaseCallerScrollArea();

// Only the caller's half of DisplayText's markup work, exposed for the tests and the fuzzer: the
// coloured text (the base colours, the spans with their own colours and resets) and the plain
// text (markers and their prefixes removed), whose length is what the text takes on the screen.
struct RenderedText {
  std::string coloured;
  std::string plain;
};
RenderedText RenderMarkup(const std::string& text, int fg, int bg, int blink, int markup,
                          bool echo_raw);

// Where the next output lands on both screens.
struct OutputState {
  int16_t screen_row = 0;  // 1..23
  int16_t screen_col = 0;  // 1..80
  bool echo_raw = false;
  // How many rows below row 23 the caller's cursor sits (line ends at row 23 move it down until
  // it reaches the caller's last row). Cleared whenever the caller's cursor is placed.
  int16_t caller_rows_below = 0;
  // The caller's height for which its scrolling was kept to rows 1 to 24 (0: it never was, or
  // it was given back), and whether the session gave it back for good.
  int16_t caller_area_rows = 0;
  bool caller_area_released = false;
};

// Program-wide: the one output position of the session.
extern OutputState g_output;

}  // namespace splbay
