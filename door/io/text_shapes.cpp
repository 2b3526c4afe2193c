#include "door/io/text_shapes.h"

#include "door/io/display_text.h"

namespace splbay {

void ShowPrompt(const std::string& text, int fg) {
  DisplayText(text, {.fg = fg, .bg = kBlack, .row = kPromptRow, .col = 1, .markup = true});
}

void ShowCentredMessage(const std::string& text, int fg) {
  DisplayText(
      text, {.fg = fg, .bg = kBlack, .row = kPromptRow, .col = 1, .centre = true, .markup = true});
}

void ShowCentredLine(const std::string& text, int fg, int row) {
  DisplayText(text, {.fg = fg, .bg = kBlack, .row = row, .newline = true, .centre = true});
}

void ShowLine(const std::string& text, int fg) {
  DisplayText(text, {.fg = fg, .bg = kBlack, .newline = true, .markup = true});
}

void CursorToRow(int row) {
  // The colours go out with the cursor position even for an empty text; they are the ones the
  // menus have always sent here.
  DisplayText("", {.fg = kBrightRed, .bg = kBlack, .row = row, .markup = true});
}

}  // namespace splbay
