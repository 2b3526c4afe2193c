#include "door/io/get_input.h"

#include <cstdlib>
#include <exception>
#include <vector>

#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/status_line.h"
#include "door/io/sysop_key_table.h"
#include "door/line/caller_line.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/platform/time_of_day.h"
#include "door/session_record.h"

namespace splbay {
namespace {

constexpr int kMaxWrappedLines = 20;
constexpr int kEscapeFollowMs = 40;
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kDelete = 127;

std::string Extended(int scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

// The key a terminal sent, from the bytes after its ESC: one byte for a plain key, two (0, scan
// code) for an extended one; empty for a sequence the sysop's key table does not know.
std::string DecodeSequence(const std::string& seq) {
  const int code = SysopKeyCodeOf(seq);
  if (code == 0) return "";
  if (code < 256) return std::string(1, static_cast<char>(code));
  return Extended(code >> 8);
}

int Elapsed(int32_t start) {
  int32_t now = SecondsOfDay();
  int32_t d = now - start;
  if (d < 0) d += 86400;
  return d;
}

// Sleeps until the caller or the sysop types, the line hangs up, the BBS asks the door to stop,
// or the next whole second (the clock checks and the status line run on whole seconds).
void WaitForNextEvent() {
  const bool caller_line = !g_session.local_mode && g_platform.line && g_platform.line->IsOpen();
  const bool keyboard = g_platform.console && g_platform.console->Present();
  g_platform.clock->WaitForInput(caller_line, keyboard, g_platform.clock->MillisToNextSecond());
}

// Backspace, and DEL, which today's terminals send for the Backspace key.
bool IsErase(int code) {
  return code == kBackspace || code == kDelete;
}

// The answer being typed: the part on the current line and the parts a word wrap has moved
// onto earlier lines (each with its trailing blank).
struct Answer {
  std::string text;
  std::vector<std::string> wrapped;
  int wrapped_len = 0;
  int first_col = 0;  // the column at which the answer began

  int Length() const { return wrapped_len + static_cast<int>(text.size()); }
  std::string Whole() const {
    std::string whole;
    for (const std::string& w : wrapped) whole += w;
    return whole + text;
  }
};

// One pass's input: at most one character from the caller and one key from the keyboard.
struct PassKeys {
  int remote = 0;     // the caller's character; 0 for none
  std::string local;  // the local key; empty for none, two bytes for an extended key
  int LocalChar() const { return local.size() == 1 ? static_cast<unsigned char>(local[0]) : 0; }
  bool Any() const { return remote != 0 || !local.empty(); }
};

// The session's handler never returns; should one ever come back, the door must not go on
// reading a line that is gone.
[[noreturn]] void CallerGone() {
  g_session_handlers.caller_gone();
  std::terminate();
}

// Looks at the line and takes one character from each side. A hang-up, a stop request from the
// BBS and the end of a scripted session's input all end the session here.
PassKeys TakeKeys() {
  PassKeys keys;
  if (!g_session.local_mode) {
    if (SerialNoCarrier()) CallerGone();
    keys.remote = SerialRead();
  } else if (g_platform.processes->TerminationRequested()) {
    CallerGone();
  } else if (g_platform.console && g_platform.console->InputEnded()) {
    // Nobody is left at the keyboard to answer.
    CallerGone();
  }
  keys.local = ReadLocalKey();
  return keys;
}

// Erases the last character of the answer on both screens; on an empty current line the last
// wrapped part comes back and the cursor goes to its end.
void EraseCharacter(Answer& answer) {
  if (!answer.text.empty()) {
    // The shadow screen is kept even with the local copy off, so the counters always follow the
    // erased cell and the caller's next echo lands in the right place.
    CellPosition pos = LocalBackspace();
    g_output.screen_row = static_cast<int16_t>(pos.row);
    g_output.screen_col = static_cast<int16_t>(pos.col);
    if (!g_session.local_mode) SerialSend("\b \b");
    answer.text.pop_back();
    LocalGotoXY(g_output.screen_row, g_output.screen_col);
  }
  if (answer.text.empty() && !answer.wrapped.empty()) {
    answer.text = answer.wrapped.back();
    answer.wrapped.pop_back();
    answer.wrapped_len -= static_cast<int>(answer.text.size());
    --g_output.screen_row;
    g_output.screen_col =
        static_cast<int16_t>(answer.text.size() + (answer.wrapped.empty() ? answer.first_col : 1));
    DisplayText("", {.fg = 15, .row = g_output.screen_row, .col = g_output.screen_col});
  }
}

// At the right edge, the last word moves to the next line: the part up to its last blank
// becomes a wrapped part, the word is blanked out and written again on the new line.
void WrapWord(Answer& answer, const InputOptions& rules) {
  size_t blank = answer.text.rfind(' ');
  if (!rules.echo || g_output.screen_col < 80 || blank == std::string::npos ||
      static_cast<int>(answer.wrapped.size()) >= kMaxWrappedLines)
    return;
  std::string head = answer.text.substr(0, blank + 1);
  std::string rest = answer.text.substr(blank + 1);
  answer.wrapped.push_back(head);
  answer.wrapped_len += static_cast<int>(head.size());
  g_output.screen_col = static_cast<int16_t>(g_output.screen_col - rest.size());
  DisplayText(BlankString(static_cast<int>(rest.size())),
              {.fg = rules.echo_fg, .bg = rules.echo_bg, .newline = true});
  g_output.echo_raw = true;
  DisplayText(rest, {.fg = rules.echo_fg, .bg = rules.echo_bg});
  answer.text = rest;
}

// A printable character: beeps when the answer is full, otherwise echoes and appends it and
// wraps the line. True when the answer is complete by its length.
bool TakeCharacter(Answer& answer, int ch, const InputOptions& rules) {
  g_input.last_activity = SecondsOfDay();
  if (rules.max_length > 0 && answer.Length() == rules.max_length && !rules.return_at_max) {
    DisplayText("", {.fg = 15, .beep = true});
    return false;
  }
  if (rules.echo) {
    g_output.echo_raw = true;
    DisplayText(std::string(1, static_cast<char>(ch)), {.fg = rules.echo_fg, .bg = rules.echo_bg});
  }
  answer.text += static_cast<char>(ch);
  WrapWord(answer, rules);
  return rules.max_length > 0 && answer.Length() >= rules.max_length && rules.return_at_max;
}

// The half-minute status-line redraw; `drawn` remembers that this second has had it.
void RefreshStatusLine(bool& drawn) {
  if (SecondsOfDay() % 30 == 0) {
    if (!drawn) {
      DrawStatusLine();
      drawn = true;
    }
  } else {
    drawn = false;
  }
}

}  // namespace

int KeyCode(const std::string& key) {
  int lo = key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0;
  int hi = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  return lo | hi << 8;
}

std::string ReadLocalKey() {
  Console* con = g_platform.console;
  if (con == nullptr || !con->Present()) return "";
  int c = con->ReadByte(0);
  if (c < 0) return "";
  if (!con->IsTerminal()) {
    // A scripted session: plain bytes, a line feed counts as Enter.
    return std::string(1, static_cast<char>(c == '\n' ? '\r' : c));
  }
  if (c != 27) return std::string(1, static_cast<char>(c));
  int next = con->ReadByte(kEscapeFollowMs);
  if (next < 0) return DecodeSequence("");
  // Alt with a letter
  if (next != '[' && next != 'O') return DecodeSequence(std::string(1, static_cast<char>(next)));
  std::string seq(1, static_cast<char>(next));
  for (int i = 0; i < 8; ++i) {
    int b = con->ReadByte(kEscapeFollowMs);
    if (b < 0) break;
    seq += static_cast<char>(b);
    // "[[" starts the Linux console's function keys, which end with the next letter
    if (seq == "[[") continue;
    if (b >= 0x40 && b <= 0x7E && seq.size() >= 2) break;
  }
  return DecodeSequence(seq);
}

namespace {

// One answer under the given rules. `new_line`: a line end follows an entered answer (the
// pauses keep the cursor where it is).
InputResult ReadAnswer(const InputOptions& rules, bool new_line) {
  LocalGotoXY(LocalCursorRow(), 1);
  g_input.last_activity = SecondsOfDay();
  int32_t start = g_input.last_activity;
  DisplayText(rules.prompt, {.fg = rules.prompt_fg,
                             .bg = rules.prompt_bg,
                             .row = rules.prompt_row,
                             .col = rules.prompt_col,
                             .markup = true});
  Answer answer;
  answer.first_col = g_output.screen_col;
  bool status_drawn = false;
  const int limit = std::abs(rules.time_limit);

  for (;;) {
    g_session_handlers.check_time(g_input.last_activity);
    LocalCheckResize();  // a resized terminal gets its status rows at its new bottom at once
    RefreshStatusLine(status_drawn);
    const PassKeys keys = TakeKeys();
    const int local = keys.LocalChar();

    if (IsErase(keys.remote) || IsErase(local)) {
      EraseCharacter(answer);
    } else if (keys.remote == kEnter || local == kEnter) {
      break;
    } else if (keys.remote >= 32 || local >= 32) {
      // The local key wins when both sides typed in the same pass; codes above 127 are
      // ignored.
      int ch = local >= 32 ? local : keys.remote;
      if (ch < kDelete && TakeCharacter(answer, ch, rules)) break;
    }

    if (!keys.local.empty()) {
      g_input.last_activity = SecondsOfDay();
      const int code = KeyCode(keys.local);
      if (g_session_handlers.sysop_key(code) == SysopKeyEffect::kEndsChat)
        return {"", InputEnd::kChatEnded};
      // The caller could not answer while the sysop chatted or was in the shell: the prompt's
      // own limit starts again, or every chat longer than it would end the door right after.
      if (code == kKeyF5 || code == kKeyF10) start = SecondsOfDay();
    }

    if (limit != 0 && Elapsed(start) > limit) return {"", InputEnd::kTimedOut};
    if (!keys.Any()) WaitForNextEvent();
  }

  if (new_line) SendNewLines(1);
  return {answer.Whole(), InputEnd::kEntered};
}

// The pauses take one key, not echoed, without a time limit of their own.
InputResult Pause(const std::string& ansi_text, const std::string& plain_text) {
  if (g_output.screen_row == 23) {
    SendNewLines(1);
  } else {
    ClearToEol(23, 1, 0);
  }
  int16_t row = g_output.screen_row, col = g_output.screen_col;
  if (g_session.ansi == -1) {
    DisplayText(ansi_text, {.fg = 12, .row = 23, .col = 1, .centre = true, .markup = true});
  } else {
    if (g_output.screen_row < 23) SendNewLines(1);
    DisplayText(plain_text, {.fg = 15, .newline = true});
  }
  InputResult key =
      ReadAnswer({.max_length = 1, .echo_fg = 10, .return_at_max = true, .prompt_fg = 11}, false);
  if (g_session.ansi == -1) {
    ClearToEol(23, 1, 0);
    g_output.screen_row = row;
    g_output.screen_col = col;
  }
  return key;
}

}  // namespace

InputResult GetInput(const InputOptions& options) {
  return ReadAnswer(options, true);
}

void PressEnter() {
  Pause(" Press (%}ENTER}) to Continue ", BlankString(27) + " Press (ENTER) to Continue ");
}

bool PressEnterOrStop() {
  InputResult key = Pause(" Press (%}ENTER}) to Continue or (%}E}) to Stop ",
                          BlankString(20) + "Press (ENTER) to Continue or (E) to Stop");
  return key.end == InputEnd::kEntered && UpperCase(key.text) == "E";
}

}  // namespace splbay
