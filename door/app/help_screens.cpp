// The H command: the help menu and the sysop's help page for each menu command.
#include <string>

#include "door/app/app_state.h"
#include "door/app/catalogue_commands.h"
#include "door/app/main_menu.h"
#include "door/io/display_text.h"
#include "door/io/screen_files.h"
#include "door/io/text_shapes.h"

namespace splbay {

void ShowHelp() {
  const std::string minutes = MinutesText();
  const std::string& dir = g_app.settings.data_dir;
  ClearScreen(kBlack);
  SendScreenFile(dir + "HELP" + g_app.colour_suffix, 0);
  ClearToEol(kPromptRow, 1, kBlack);
  ShowPrompt("(^" + minutes + "^ min. left ) Enter %^Help^ Menu Command?, <Enter> to quit > ",
             kYellow);
  CursorToRow(22);
  const std::string key = GetKey();
  if (key.empty()) return;
  if (std::string("FROL").find(key) != std::string::npos) {
    ClearScreen(kBlack);
    SendScreenFile(dir + "HELP" + key + g_app.colour_suffix, 1);
  }
  // G, H and Q share one page.
  if (std::string("GHQ").find(key) != std::string::npos) {
    ClearScreen(kBlack);
    SendScreenFile(dir + "HELPGQH" + g_app.colour_suffix, 1);
  }
}

}  // namespace splbay
