// The H command: the help menu and the sysop's help page for each menu command.
#include <string>

#include "door/app/catalogue_commands.h"
#include "door/app/main_menu.h"
#include "door/display/display_text.h"
#include "door/display/screen_files.h"
#include "door/display/text_shapes.h"
#include "door/state.h"

namespace splbay {

void ShowHelp() {
  app.minutes_text = MinutesText();
  const std::string& dir = app.settings.data_dir;
  ClearScreen(kBlack);
  SendScreenFile(dir + "HELP" + app.colour_suffix, 0);
  ClearToEol(kPromptRow, 1, kBlack);
  ShowPrompt(
      "(^" + app.minutes_text + "^ min. left ) Enter %^Help^ Menu Command?, <Enter> to quit > ",
      kYellow);
  CursorToRow(22);
  const std::string key = GetKey();
  if (key.empty()) return;
  if (std::string("FROL").find(key) != std::string::npos) {
    ClearScreen(kBlack);
    SendScreenFile(dir + "HELP" + key + app.colour_suffix, 1);
  }
  // G, H and Q share one page.
  if (std::string("GHQ").find(key) != std::string::npos) {
    ClearScreen(kBlack);
    SendScreenFile(dir + "HELPGQH" + app.colour_suffix, 1);
  }
}

}  // namespace splbay
