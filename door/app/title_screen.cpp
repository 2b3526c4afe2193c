#include "door/app/catalogue_commands.h"
#include "door/display/display_text.h"
#include "door/display/text_shapes.h"
#include "door/session/get_input.h"

namespace splbay {

void ShowTitle() {
  ShowCentredLine("Spool Bay Version 4.3-CMS", kBrightRed, 7);
  ShowCentredLine("For Colorado Memory Systems Tape Drives", kBrightWhite, 8);
  PressEnter();
  ClearScreen(kBlack);
}

}  // namespace splbay
