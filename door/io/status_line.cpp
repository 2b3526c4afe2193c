// The sysop's two-row status line and key help on rows 24 and 25 of the local screen. Both are
// written straight onto the local screen and never reach the caller.
#include "door/io/status_line.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/door_title.h"
#include "door/io/get_input.h"
#include "door/io/sysop_key_table.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/platform/time_of_day.h"
#include "door/session_record.h"

namespace splbay {

namespace {

constexpr int kStatusRow = 24;
constexpr int kInfoRow = 25;
constexpr int kLastTextRow = 23;

// Black on white, the colours of the whole two rows.
constexpr int kBarFg = 0;
constexpr int kBarBg = 7;

// A number in a picture of `width` digit positions with leading blanks; with `commas` a
// thousands separator is inserted (and counts as a position). Too wide: printed in full after
// a "%".
std::string PictureNumber(int64_t n, int width, bool commas) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (commas) {
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  }
  if (n < 0) digits.insert(0, "-");
  if (static_cast<int>(digits.size()) > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

// Minutes right-aligned to end in column 73: four positions above 999, else three.
void PutMinutes(int row, int minutes) {
  if (minutes > 999) {
    LocalPutText(row, 70, PictureNumber(minutes, 4, false), kBarFg, kBarBg);
  } else {
    LocalPutText(row, 71, PictureNumber(minutes, 3, false), kBarFg, kBarBg);
  }
}

std::string TimesOnText(int times_on) {
  if (times_on > 9999) return PictureNumber(times_on, 6, true);
  if (times_on >= 1000) return PictureNumber(times_on, 5, true);
  if (times_on >= 100) return PictureNumber(times_on, 3, false);
  if (times_on >= 10) return PictureNumber(times_on, 2, false);
  return NumberItem(times_on);
}

// Writes text from `col` on, keeping to the 80 columns of the row; returns the column after it.
int PutClipped(int row, int col, const std::string& text, int fg, int bg) {
  if (col > kScreenCols) return col;
  std::string shown = text.substr(0, static_cast<size_t>(kScreenCols - col + 1));
  LocalPutText(row, col, shown, fg, bg);
  return col + static_cast<int>(text.size());
}

// Node number in yellow on red, two columns wide for nodes below 10; returns the next column.
int PutNodeField() {
  std::string node = std::to_string(g_session.node);
  if (g_session.node < 10) node += " ";
  return PutClipped(kStatusRow, 1, node, 14, 4);
}

void BeginBar() {
  LocalCheckResize();
  LocalSetWindow(1, kScreenRows);
  LocalShowCursor(false);
  const std::string blanks(kScreenCols, ' ');
  LocalPutText(kStatusRow, 1, blanks, kBarFg, kBarBg);
  LocalPutText(kInfoRow, 1, blanks, kBarFg, kBarBg);
}

// Ordinary output scrolls only rows 1 to 23 again; the cursor goes back where the next output
// lands.
void EndBar() {
  LocalSetWindow(1, kLastTextRow);
  LocalSetColour(15, 0);
  LocalGotoXY(std::clamp<int>(g_output.screen_row, 1, kLastTextRow),
              std::clamp<int>(g_output.screen_col, 1, kScreenCols));
  LocalShowCursor(true);
}

bool PcboardSession() {
  return DropFormatRowOf(g_session.drop_kind).pcboard;
}

std::string FlagMark(int16_t flag) {
  return flag == -1 ? "Y" : "N";
}

}  // namespace

void UpdateTimeAccounting() {
  int now = MinuteOfDay();
  // The clock has passed midnight since the door started.
  if (now < g_session.door_start_minute) now += kMinutesPerDay;
  int in_door = now - g_session.door_start_minute;

  int used = now - g_session.logon_minute;
  if (used < 0) used += kMinutesPerDay;
  g_session.minutes_used = static_cast<int16_t>(used);

  int left = g_session.minutes_at_start - g_session.sysop_time_adjust - in_door;
  if (left < 1) left = 0;
  g_session.minutes_left = static_cast<int16_t>(left);
}

void DrawStatusLine() {
  UpdateTimeAccounting();
  if (g_session.screen_display == 0) return;

  BeginBar();
  g_input.key_help_shown = false;

  int col = PutNodeField();
  std::string connection = "(" + g_session.baud_text;
  if (g_session.local_mode == 0 && g_session.error_corrected != 0) connection += "E";
  connection += ") " + g_session.caller_name;
  col = PutClipped(kStatusRow, col, connection, kBarFg, kBarBg);

  std::string title = g_door_title;
  int title_col = std::max(1, (79 - static_cast<int>(title.size())) / 2);
  if (col > title_col) title_col = col + 2;  // a long name pushes the title to the right
  PutClipped(kStatusRow, title_col, title, kBarFg, kBarBg);

  PutMinutes(kStatusRow, g_session.minutes_used);
  if (PcboardSession()) PutClipped(kStatusRow, 74, g_session.sysop_flag, 16, kBarBg);
  PutClipped(kStatusRow, 75, g_session.logon_time, kBarFg, kBarBg);

  LocalPutText(kInfoRow, 1, g_session.ansi != 0 ? "G" : "A", kBarFg, kBarBg);
  PutClipped(kInfoRow, 3, "(" + g_session.last_call_date + ")  ", kBarFg, kBarBg);
  // Nothing in the door keeps a value for the number in "Sec(...)"; it always reads 0.
  PutClipped(kInfoRow, 15, "Sec(0)=" + std::to_string(g_session.security_level), kBarFg, kBarBg);
  PutClipped(kInfoRow, 27,
             "Times On=" + TimesOnText(g_session.times_on) + "  Up:Dn=" +
                 std::to_string(g_session.uploads) + ":" + std::to_string(g_session.downloads),
             kBarFg, kBarBg);
  LocalPutText(kInfoRow, 60, "HOME=Help", kBarFg, kBarBg);
  PutMinutes(kInfoRow, g_session.minutes_left);
  LocalPutText(kInfoRow, 75, TimeHHMM(g_platform.clock->Now()), kBarFg, kBarBg);

  EndBar();
}

void DrawSysopKeyHelp() {
  if (g_input.key_help_shown) {
    g_input.key_help_shown = false;
    if (g_session.screen_display != 0) DrawStatusLine();
    return;
  }

  g_input.key_help_shown = true;
  if (g_session.screen_display == 0) return;

  BeginBar();
  const int col = PutNodeField();
  PutClipped(kStatusRow, col, KeyHelpRowOf(kStatusRow, PcboardSession(), col).text, kBarFg, kBarBg);

  const KeyHelpRow info = KeyHelpRowOf(kInfoRow, PcboardSession(), 1);
  LocalPutText(kInfoRow, 1, info.text, kBarFg, kBarBg);
  for (const KeyHelpFlag& flag : info.flags)
    LocalPutText(kInfoRow, flag.col, FlagMark(g_session.*flag.flag), kBarFg, kBarBg);
  EndBar();
}

}  // namespace splbay
