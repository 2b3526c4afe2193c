/*
 * Reads a line of text from the caller and the local keyboard together. GetInput loops until
 * Enter, polling the serial line and the console each pass; it echoes, handles backspace and word
 * wrap, and runs the session clock, status line, sysop keys and prompt time limit. The result is
 * left in kit.input_text. ReadLocalKey turns terminal escape sequences into two-byte extended keys
 * (a NUL, then a scan code), which KeyCode packs into one int for HandleSysopKey. The Press Enter
 * prompts are built on a one-key GetInput call.
 */
#include "door/session/get_input.h"

#include <cstdlib>
#include <vector>

#include "door/display/display_text.h"
#include "door/display/local_screen.h"
#include "door/display/status_line.h"
#include "door/display/sys/helpers.h"
#include "door/session/serial/serial.h"
#include "door/session/session_clock.h"
#include "door/session/sysop_keys.h"
#include "door/state.h"

namespace splbay {
namespace {

// The most finished lines a wrapped answer keeps; once this is reached the answer stops wrapping
// and simply runs on.
constexpr int kMaxWrappedLines = 20;
// How long a byte after ESC may take to arrive and still count as part of the same key sequence.
constexpr int kEscapeFollowMs = 40;

std::string Extended(int scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

// Terminal key sequences to PC scan codes.
std::string DecodeSequence(const std::string& seq) {
  struct Entry {
    const char* seq;
    int scan;
  };
  static const Entry kKeys[] = {
      {"[A", 72},   {"OA", 72},   {"[B", 80},   {"OB", 80},   {"[C", 77},
      {"OC", 77},   {"[D", 75},   {"OD", 75},   {"[H", 71},   {"OH", 71},
      {"[1~", 71},  {"[7~", 71},  {"OR", 61},   {"[13~", 61}, {"[[C", 61},
      {"OS", 62},   {"[14~", 62}, {"[[D", 62},  {"[15~", 63}, {"[[E", 63},
      {"[17~", 64}, {"[18~", 65}, {"[19~", 66}, {"[20~", 67}, {"[21~", 68},
  };
  for (const Entry& e : kKeys)
    if (seq == e.seq) return Extended(e.scan);
  // An unknown sequence yields an empty key, so it is dropped without reaching the answer or the
  // sysop keys.
  return "";
}

int Elapsed(int32_t start) {
  int32_t now = SecondsOfDay();
  int32_t d = now - start;
  // Wraps across midnight: a start of 86390 and a now of 5 give -86385 + 86400 = 15 seconds.
  if (d < 0) d += 86400;
  return d;
}

// Blocks until the line or the console has input, or until the next second begins, so the
// once-a-second checks in GetInput still run while nothing is typed.
void WaitForNextEvent() {
  std::vector<int> fds;
  if (!session.local_mode && platform.line && platform.line->PollFd() >= 0)
    fds.push_back(platform.line->PollFd());
  if (platform.console && platform.console->Present() && platform.console->PollFd() >= 0)
    fds.push_back(platform.console->PollFd());
  platform.clock->WaitForInput(fds, platform.clock->MillisToNextSecond());
}

}  // namespace

int KeyCode(const std::string& key) {
  int lo = key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0;
  int hi = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  // The first byte is the low byte: 'a' gives 97, and Extended(45) gives 45 << 8 = 11520.
  return lo | hi << 8;
}

std::string ReadLocalKey() {
  Console* con = platform.console;
  if (con == nullptr || !con->Present()) return "";
  int c = con->ReadByte(0);
  if (c < 0) return "";
  if (!con->IsTerminal()) {
    // A scripted session: plain bytes, a line feed counts as Enter.
    return std::string(1, static_cast<char>(c == '\n' ? '\r' : c));
  }
  if (c != 27) return std::string(1, static_cast<char>(c));
  int next = con->ReadByte(kEscapeFollowMs);
  if (next < 0) return "\x1b";
  if (next == 'x' || next == 'X') return Extended(45);  // Alt-X
  if (next == 'n' || next == 'N') return Extended(49);  // Alt-N
  // Any other byte after ESC drops both bytes.
  if (next != '[' && next != 'O') return "";
  std::string seq(1, static_cast<char>(next));
  for (int i = 0; i < 8; ++i) {
    int b = con->ReadByte(kEscapeFollowMs);
    if (b < 0) break;
    seq += static_cast<char>(b);
    // "[[" starts the Linux console's function keys, which end with the next letter
    if (seq == "[[") continue;
    // Ends at the first final byte once two bytes are held: for "[A" that is 'A'; for "[15~" the
    // digits pass and '~' ends it.
    if (b >= 0x40 && b <= 0x7E && seq.size() >= 2) break;
  }
  return DecodeSequence(seq);
}

void GetInput(int max_length, int32_t time_limit, int echo_fg, int echo_bg, int return_at_max,
              const std::string& prompt, int prompt_fg, int prompt_bg, int prompt_row,
              int prompt_col, int echo) {
  LocalGotoXY(LocalCursorRow(), 1);
  kit.input_text.clear();
  std::string answer;
  std::vector<std::string> wrapped;
  int wrapped_len = 0;
  kit.last_activity = SecondsOfDay();
  int32_t start = kit.last_activity;
  DisplayText(prompt, prompt_fg, prompt_bg, 0, 0, prompt_row, prompt_col, 0, 0, 0, 1);
  const int answer_col = output.screen_col;
  bool status_drawn = false;
  // A limit of 0 means no prompt time limit; the sign is ignored.
  const int limit = std::abs(time_limit);

  for (;;) {
    CheckSessionTime(kit.last_activity);
    LocalCheckResize();  // a resized terminal gets its status rows at its new bottom at once
    // The loop can pass many times in one second, so status_drawn keeps the status line to one
    // redraw per 30-second mark.
    if (SecondsOfDay() % 30 == 0) {
      if (!status_drawn) {
        DrawStatusLine();
        status_drawn = true;
      }
    } else {
      status_drawn = false;
    }

    int remote = 0;
    if (!session.local_mode) {
      if (SerialNoCarrier()) RaiseCarrierLoss();
      remote = SerialRead();
    } else if (platform.processes->TerminationRequested()) {
      CarrierLost();
    }
    std::string key = ReadLocalKey();
    // A two-byte extended key gives 0 here, so it only reaches HandleSysopKey and never the
    // answer.
    int local = key.size() == 1 ? static_cast<unsigned char>(key[0]) : 0;
    bool handled_any = remote != 0 || !key.empty();

    if (remote == 8 || local == 8) {
      if (!answer.empty()) {
        // The shadow screen is kept even with the local copy off, so the counters always
        // follow the erased cell and the caller's next echo lands in the right place.
        CellPosition pos = LocalBackspace();
        output.screen_row = static_cast<int16_t>(pos.row);
        output.screen_col = static_cast<int16_t>(pos.col);
        if (!session.local_mode) SerialSend("\b \b");
        answer.pop_back();
        LocalGotoXY(output.screen_row, output.screen_col);
      }
      // With the current line empty, backspace moves back to the previous wrapped line. The head's
      // trailing blank becomes the answer's last character, so the next backspace erases it.
      if (answer.empty() && !wrapped.empty()) {
        answer = wrapped.back();
        wrapped.pop_back();
        wrapped_len -= static_cast<int>(answer.size());
        --output.screen_row;
        output.screen_col =
            static_cast<int16_t>(answer.size() + (wrapped.empty() ? answer_col : 1));
        DisplayText("", 15, 0, 0, 0, output.screen_row, output.screen_col, 0, 0, 0, 0);
      }
    } else if (remote == 13 || local == 13) {
      break;
    } else if (remote >= 32 || local >= 32) {
      int ch = local >= 32 ? local : remote;
      if (ch <= 127) {
        kit.last_activity = SecondsOfDay();
        int total = wrapped_len + static_cast<int>(answer.size());
        // At a full answer without return_at_max the character is refused and not added.
        if (max_length > 0 && total == max_length && return_at_max != 1) {
          DisplayText("", 15, 0, 0, 1, 0, 0, 0, 0, 0, 0);
        } else {
          if (echo == 1) {
            output.echo_raw = true;
            DisplayText(std::string(1, static_cast<char>(ch)), echo_fg, echo_bg, 0, 0, 0, 0, 0, 0,
                        0, 0);
          }
          answer += static_cast<char>(ch);
          size_t blank = answer.rfind(' ');
          // At column 80 the answer is split after its last blank: "hello wor" keeps "hello " in
          // wrapped, and "wor" is blanked out at the line's end and echoed again.
          if (echo == 1 && output.screen_col >= 80 && blank != std::string::npos &&
              static_cast<int>(wrapped.size()) < kMaxWrappedLines) {
            std::string head = answer.substr(0, blank + 1);
            std::string rest = answer.substr(blank + 1);
            wrapped.push_back(head);
            wrapped_len += static_cast<int>(head.size());
            output.screen_col = static_cast<int16_t>(output.screen_col - rest.size());
            DisplayText(BlankString(static_cast<int>(rest.size())), echo_fg, echo_bg, 0, 0, 0, 0, 1,
                        0, 0, 0);
            output.echo_raw = true;
            DisplayText(rest, echo_fg, echo_bg, 0, 0, 0, 0, 0, 0, 0, 0);
            answer = rest;
          }
          // wrapped_len counts the finished lines, so max_length limits the whole answer, not just
          // the current line.
          total = wrapped_len + static_cast<int>(answer.size());
          if (max_length > 0 && total >= max_length && return_at_max == 1) break;
        }
      }
    }

    if (!key.empty()) {
      kit.last_activity = SecondsOfDay();
      const int code = KeyCode(key);
      HandleSysopKey(code);
      if (kit.chat_active == 1 && kit.input_text == "\x1b") return;
      // The caller could not answer while the sysop chatted or was in the shell: the prompt's
      // own limit starts again, or every chat longer than it would end the door right after.
      if (code == kKeyF5 || code == kKeyF10) start = SecondsOfDay();
    }

    if (limit != 0 && Elapsed(start) > limit) {
      // "-1" tells the caller of GetInput that the prompt timed out.
      kit.input_text = "-1";
      return;
    }
    if (!handled_any) WaitForNextEvent();
  }

  // suppress_newline is used up by a single GetInput, so the next prompt ends with its newline
  // again.
  if (kit.suppress_newline == 1) {
    kit.suppress_newline = 0;
  } else {
    SendNewLines(1);
  }
  std::string text;
  for (const std::string& w : wrapped) text += w;
  kit.input_text = text + answer;
}

namespace {

void Pause(const std::string& ansi_text, const std::string& plain_text) {
  if (output.screen_row == 23) {
    SendNewLines(1);
  } else {
    ClearToEol(23, 1, 0);
  }
  // Saved so that, with ANSI, the output position returns to where it was once the row 23 prompt
  // is cleared.
  int16_t row = output.screen_row, col = output.screen_col;
  if (session.ansi == -1) {
    DisplayText(ansi_text, 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  } else {
    if (output.screen_row < 23) SendNewLines(1);
    DisplayText(plain_text, 15, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  }
  kit.suppress_newline = 1;
  // Reads one key with no time limit and no echo; return_at_max makes the first printable key end
  // it as Enter does.
  GetInput(1, 0, 10, 0, 1, "", 11, 0, 0, 0, 0);
  if (session.ansi == -1) {
    ClearToEol(23, 1, 0);
    output.screen_row = row;
    output.screen_col = col;
  }
}

}  // namespace

void PressEnter() {
  Pause(" Press (%}ENTER}) to Continue ", BlankString(27) + " Press (ENTER) to Continue ");
}

void PressEnterOrStop() {
  Pause(" Press (%}ENTER}) to Continue or (%}E}) to Stop ",
        BlankString(20) + "Press (ENTER) to Continue or (E) to Stop");
}

}  // namespace splbay
