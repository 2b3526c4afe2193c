/*
 * Shows the door's title as two centred lines on rows 7 and 8, waits for Enter, then clears the
 * screen to black.
 */
#include "door/app/catalogue_commands.h"
#include "door/io/display_text.h"
#include "door/io/get_input.h"
#include "door/io/text_shapes.h"
#include "door/platform/version.h"

namespace splbay {

void ShowTitle() {
  ShowCentredLine(std::string("Spool Bay Version ") + kDoorVersionName, kBrightRed, 7);
  ShowCentredLine("For Colorado Memory Systems Tape Drives", kBrightWhite, 8);
  PressEnter();
  // Comes after the key, so the title stays up until the caller answers.
  ClearScreen(kBlack);
}

}  // namespace splbay
