// The door's only way of reading anything from the caller or the local keyboard.
#pragma once

#include <cstdint>
#include <string>

namespace splbay {

// How an answer ended. A lost line, a stop request and the session's own limits (time used up,
// inactivity) never come back here: they end the session (ProgramEnd).
enum class InputEnd {
  kEntered,    // Enter, or the answer filled its length where the prompt returns at the length
  kTimedOut,   // the prompt's own limit ran out; nothing was answered
  kChatEnded,  // the sysop's Esc ended the chat this input belonged to
};

struct InputResult {
  std::string text;  // what was typed, as typed; empty unless kEntered
  InputEnd end = InputEnd::kEntered;
};

// What one GetInput call is told; a call names only what differs from these (designated
// initialisers), in this order.
struct InputOptions {
  int max_length = 0;          // longest answer, wrapped lines included; 0 or less: no limit
  int32_t time_limit = 0;      // the prompt's own limit in seconds; 0: none; the sign is ignored
  int echo_fg = 0;             // colour of the echoed characters
  int echo_bg = 0;             // and their background
  bool return_at_max = false;  // the answer ends by itself at max_length; otherwise more beeps
  std::string prompt{};        // shown once at the start, with colour markup; may be empty
  int prompt_fg = 0;
  int prompt_bg = 0;
  int prompt_row = 0;  // 0 keeps the current row
  int prompt_col = 0;  // 0 keeps the current column
  bool echo = false;   // accepted characters are echoed; otherwise taken silently
};

// A line end follows an entered answer.
InputResult GetInput(const InputOptions& options);
void PressEnter();
// True when the caller pressed E (either case) to stop rather than Enter to go on.
bool PressEnterOrStop();

// key_code values of the sysop's keys: plain characters give their code, extended keys their
// scan code * 256.
constexpr int kKeyEsc = 27;
constexpr int kKeyAltX = 11520;
constexpr int kKeyAltN = 12544;
constexpr int kKeyF3 = 15616;
constexpr int kKeyF4 = 15872;
constexpr int kKeyF5 = 16128;
constexpr int kKeyF7 = 16640;
constexpr int kKeyF8 = 16896;
constexpr int kKeyF9 = 17152;
constexpr int kKeyF10 = 17408;
constexpr int kKeyHome = 18176;
constexpr int kKeyUp = 18432;
constexpr int kKeyLeft = 19200;
constexpr int kKeyRight = 19712;
constexpr int kKeyDown = 20480;

// key_code of a key string: its first two bytes as a little-endian number.
int KeyCode(const std::string& key);
// One key from the local keyboard: empty when none, two bytes (0, scan code) for extended keys.
std::string ReadLocalKey();

// What a sysop key means for the input under way.
enum class SysopKeyEffect {
  kNone,
  kEndsChat,  // Esc during a chat: the chat's input ends
};

// What the session does while an input waits. The input routine sits below the session and
// reaches it only through these, which the session installs (InstallSessionHandlers).
struct SessionHandlers {
  // Ends the session when its time is up or the caller has been idle too long.
  void (*check_time)(int32_t& last_activity) = nullptr;
  // Acts on a sysop key at the local keyboard.
  SysopKeyEffect (*sysop_key)(int key_code) = nullptr;
  // Ends the session because nobody is left to answer (hang-up, stop request, end of the
  // keyboard's input). Never returns.
  void (*caller_gone)() = nullptr;
};

// Program-wide: one session per process.
extern SessionHandlers g_session_handlers;

// What the input routine and the sysop keys keep between calls.
struct InputState {
  int16_t idle_limit = 0;
  int32_t last_activity = 0;
  int16_t chat_active = 0;
  bool key_help_shown = false;
};

// Program-wide: one session per process.
extern InputState g_input;

}  // namespace splbay
