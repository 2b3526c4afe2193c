#include "door/display/text_shapes.h"

#include "door/display/display_text.h"

namespace splbay {

void ShowPrompt(const std::string& text, int fg) {
  DisplayText(text, fg, kBlack, 0, 0, kPromptRow, 1, 0, 0, 0, 1);
}

void ShowCentredMessage(const std::string& text, int fg) {
  DisplayText(text, fg, kBlack, 0, 0, kPromptRow, 1, 0, 1, 0, 1);
}

void ShowCentredLine(const std::string& text, int fg, int row) {
  DisplayText(text, fg, kBlack, 0, 0, row, 0, 1, 1, 0, 0);
}

void ShowLine(const std::string& text, int fg) {
  DisplayText(text, fg, kBlack, 0, 0, 0, 0, 1, 0, 0, 1);
}

void CursorToRow(int row) {
  // The colours go out with the cursor position even for an empty text; they are the ones the
  // menus have always sent here.
  DisplayText("", kBrightRed, kBlack, 0, 0, row, 0, 0, 0, 0, 1);
}

}  // namespace splbay
