// The H command: the help menu and the sysop's help page for each menu command.
#include <string>

#include "door/app/catalogue_commands.h"
#include "door/app/main_menu.h"
#include "door/display/display_text.h"
#include "door/display/screen_files.h"
#include "door/session/get_input.h"
#include "door/state.h"

namespace splbay {

void ShowHelp() {
  app.minutes_text = MinutesText();
  const std::string& dir = app.settings.data_dir;
  ClearScreen(0);
  SendScreenFile(dir + "HELP" + app.colour_suffix, 0);
  ClearToEol(23, 1, 0);
  DisplayText(
      "(^" + app.minutes_text + "^ min. left ) Enter %^Help^ Menu Command?, <Enter> to quit > ", 14,
      0, 0, 0, 23, 1, 0, 0, 0, 1);
  DisplayText("", 12, 0, 0, 0, 22, 0, 0, 0, 0, 1);
  GetInput(1, 240, 0, 0, 1, "", 0, 0, 0, 0, 0);
  NormaliseAnswer();
  const std::string key = kit.input.input_text;
  if (key.empty()) return;
  if (std::string("FROL").find(key) != std::string::npos) {
    ClearScreen(0);
    SendScreenFile(dir + "HELP" + key + app.colour_suffix, 1);
  }
  // G, H and Q share one page.
  if (std::string("GHQ").find(key) != std::string::npos) {
    ClearScreen(0);
    SendScreenFile(dir + "HELPGQH" + app.colour_suffix, 1);
  }
}

}  // namespace splbay
