// The sysop's local keys while a caller is in the door: time and level, the BBS's flags, the
// local display, the shell, the chat and throwing the caller out.
#include "door/session/sysop_keys.h"

#include <string>

#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/get_input.h"
#include "door/io/status_line.h"
#include "door/io/sysop_key_table.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/platform/time_of_day.h"
#include "door/session/exit_door.h"
#include "door/session/session_clock.h"
#include "door/session/start_door.h"
#include "door/session_record.h"

namespace splbay {

namespace {

std::string ClockHHMM() {
  return TimeHHMM(g_platform.clock->Now());
}

int16_t Toggled(int16_t flag) {
  return flag == 0 ? -1 : 0;
}

// Rows 24-25 show the key help with the flags as they are now, whatever was on them before.
void ShowKeyHelp() {
  g_input.key_help_shown = false;
  DrawSysopKeyHelp();
}

// The PCBoard kinds carry a one-letter sysop flag back to the BBS: "X" exit to DOS after the
// call, "N" sysop next.
void ToggleSysopFlag(const std::string& letter) {
  if (!DropFormatRowOf(g_session.drop_kind).pcboard) return;
  g_session.sysop_flag = g_session.sysop_flag == letter ? " " : letter;
  if (g_session.screen_display == -1) DrawStatusLine();
}

// The shell key without --sysop-shell: the sysop learns why nothing happens; the caller sees
// nothing at all.
void SayShellKeyIsOff() {
  std::string note = " The shell key is off: start the door with --sysop-shell to use it.";
  note.resize(kScreenCols, ' ');
  LocalBeep();
  LocalPutText(kScreenRows, 1, note, 15, 4);
}

void ToggleLocalDisplay() {
  const std::string blanks(kScreenCols, ' ');
  if (g_session.screen_display == 0) {
    g_session.screen_display = -1;
    LocalSetWindow(1, kScreenRows);
    LocalGotoXY(24, 1);
    LocalShowCursor(true);
    LocalPutText(24, 1, blanks, 0, 7);
    LocalPutText(25, 1, blanks, 0, 7);
    LocalSetColour(7, 0);
    LocalSetWindow(1, 23);
    LocalGotoXY(1, 1);
    LocalShowCursor(true);
    DrawStatusLine();
  } else {
    g_session.screen_display = 0;
    LocalSetWindow(1, kScreenRows);
    LocalSetColour(7, 0);
    LocalGotoXY(1, 1);
    LocalShowCursor(false);
    LocalClearWindow();
  }
}

// What the shell and the chat put back when they are done.
struct InterruptedPrompt {
  SavedScreen screen{};
  int16_t row = 0;
  int16_t col = 0;
  // The answer typed so far is GetInput's own; the nested prompts here leave it alone.
};

InterruptedPrompt SavePrompt() {
  InterruptedPrompt p;
  SaveTextScreen(p.screen, 0, 1);
  p.row = g_output.screen_row;
  p.col = g_output.screen_col;
  return p;
}

void ResumePrompt(const InterruptedPrompt& p) {
  RestoreSavedScreen(p.screen);
  g_output.screen_row = p.row;
  g_output.screen_col = p.col;
  DisplayText("", {.fg = 15, .row = p.row, .col = p.col});
}

}  // namespace

SysopKeyEffect HandleSysopKey(int key_code) {
  // The key table is the list of keys the sysop has; what it does not hold does nothing.
  if (FindSysopKey(key_code) == nullptr) return SysopKeyEffect::kNone;
  switch (key_code) {
    case kKeyUp:
      g_session.sysop_time_adjust = static_cast<int16_t>(g_session.sysop_time_adjust - 5);
      DrawStatusLine();
      break;
    case kKeyDown:
      g_session.sysop_time_adjust = static_cast<int16_t>(g_session.sysop_time_adjust + 5);
      DrawStatusLine();
      break;
    case kKeyLeft:
      --g_session.security_level;
      DrawStatusLine();
      break;
    case kKeyRight:
      ++g_session.security_level;
      DrawStatusLine();
      break;
    case kKeyHome:
      DrawSysopKeyHelp();
      break;
    case kKeyF3:
      g_session.printer = Toggled(g_session.printer);
      ShowKeyHelp();
      break;
    case kKeyF4:
      g_session.page_bell = Toggled(g_session.page_bell);
      ShowKeyHelp();
      break;
    case kKeyF5:
      if (g_start.command_line.sysop_shell || g_start.command_line.local_start) {
        SysopShell();
      } else {
        SayShellKeyIsOff();
      }
      break;
    case kKeyF7:
      g_session.caller_alarm = Toggled(g_session.caller_alarm);
      ShowKeyHelp();
      break;
    case kKeyF8:
      ExitDoor(ExitMode::kGoodbye);
    case kKeyF9:
      ToggleLocalDisplay();
      break;
    case kKeyF10:
      if (g_input.chat_active != 1) SysopChat();
      break;
    case kKeyAltX:
      ToggleSysopFlag("X");
      break;
    case kKeyAltN:
      ToggleSysopFlag("N");
      break;
    case kKeyEsc:
      if (g_input.chat_active == 1) return SysopKeyEffect::kEndsChat;
      break;
    default:
      break;
  }
  return SysopKeyEffect::kNone;
}

void SysopShell() {
  InterruptedPrompt prompt = SavePrompt();

  SendNewLines(1);
  DisplayText("Sysop has exited to DOS ...", {.fg = 12, .newline = true});
  SendNewLines(1);

  LocalSetWindow(1, kScreenRows);
  LocalClearWindow();
  // Whatever the interpreter ends with, the session goes on; there is nothing to report.
  (void)g_platform.processes->RunInteractiveShell();
  LocalClearWindow();

  // The caller waited through the shell; the inactivity limit counts from now.
  g_input.last_activity = SecondsOfDay();

  ClearScreen(0);
  SendNewLines(2);
  DisplayText("I'm back. Thanks for waiting!", {.fg = 11, .newline = true, .centre = true});
  PressEnter();
  ResumePrompt(prompt);
}

void SysopChat() {
  const int16_t display_before = g_session.screen_display;
  g_session.screen_display = -1;
  InterruptedPrompt prompt = SavePrompt();

  ClearScreen(0);
  DisplayText("Sysop CHAT active at " + ClockHHMM(), {.fg = 15, .newline = true});

  const int chat_start = MinuteOfDay();
  g_input.chat_active = 1;
  g_output.screen_row = 3;
  g_output.screen_col = 1;
  for (;;) {
    LocalGotoXY(g_output.screen_row, g_output.screen_col);
    // Caller and sysop type into the same line; Enter from either side ends it.
    if (GetInput({.echo_fg = 10, .return_at_max = true, .prompt_fg = 11, .echo = true}).end ==
        InputEnd::kChatEnded)
      break;
  }

  SendNewLines(2);
  DisplayText("Sysop CHAT ended at " + ClockHHMM(), {.fg = 15, .newline = true});

  // The chat is the sysop's time, not the caller's: give the minutes back.
  int chat_minutes = MinuteOfDay() - chat_start;
  if (chat_minutes < 0) chat_minutes += kMinutesPerDay;
  g_session.sysop_time_adjust = static_cast<int16_t>(g_session.sysop_time_adjust - chat_minutes);
  DrawStatusLine();

  g_input.chat_active = 0;
  g_session.screen_display = display_before;
  if (g_session.screen_display == 0) {
    LocalSetColour(7, 0);
    LocalSetWindow(1, kScreenRows);
    LocalClearWindow();
  }

  PressEnter();
  ResumePrompt(prompt);
}

void RestoreSavedScreen(const SavedScreen& saved) {
  ClearScreen(0);

  struct Colours {
    int fg;
    int bg;
    int blink;
    bool operator==(const Colours&) const = default;
  };
  auto colours_of = [](uint16_t cell) {
    ColourPair pair = SplitAttribute(cell >> 8);
    Colours c{pair.fg, pair.bg, 0};
    if (c.fg > 15) {
      c.fg -= 16;
      c.blink = 1;
    }
    return c;
  };

  Colours current = colours_of(saved[0]);
  for (int row = 1; row <= 23; ++row) {
    std::string run;
    for (int col = 1; col <= kScreenCols; ++col) {
      uint16_t cell = saved[(row - 1) * kScreenCols + (col - 1)];
      char ch = static_cast<char>(cell & 0xFF);
      Colours here = colours_of(cell);
      if (here == current) {
        run += ch;
        continue;
      }
      DisplayText(run, {.fg = current.fg, .bg = current.bg, .blink = current.blink != 0});
      DisplayText(std::string(1, ch), {.fg = here.fg, .bg = here.bg, .blink = here.blink != 0});
      run.clear();
      current = here;
    }
    DisplayText(
        run,
        {.fg = current.fg, .bg = current.bg, .blink = current.blink != 0, .newline = row < 23});
  }
}

}  // namespace splbay
