#include "door/app/catalogue_commands.h"
#include "door/display/display_text.h"
#include "door/session/get_input.h"

namespace splbay {

void ShowTitle() {
  DisplayText("Spool Bay Version 4.3-CMS", 12, 0, 0, 0, 7, 0, 1, 1, 0, 0);
  DisplayText("For Colorado Memory Systems Tape Drives", 15, 0, 0, 0, 8, 0, 1, 1, 0, 0);
  PressEnter();
  ClearScreen(0);
}

}  // namespace splbay
