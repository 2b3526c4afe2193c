#include "door/platform/win_console_keys.h"

#include <string_view>

namespace splbay {
namespace {

// The sequence an xterm sends for a key the console reports by its virtual-key code, so that
// the door's one key table decodes the sysop's keys on every system. Empty: not a special key.
std::string_view SequenceForKey(WORD key) {
  switch (key) {
    case VK_ESCAPE:
      return "\x1b";  // wine's console gives Esc no character
    case VK_UP:
      return "\x1b[A";
    case VK_DOWN:
      return "\x1b[B";
    case VK_RIGHT:
      return "\x1b[C";
    case VK_LEFT:
      return "\x1b[D";
    case VK_HOME:
      return "\x1b[H";
    case VK_END:
      return "\x1b[F";
    case VK_INSERT:
      return "\x1b[2~";
    case VK_DELETE:
      return "\x1b[3~";
    case VK_PRIOR:
      return "\x1b[5~";
    case VK_NEXT:
      return "\x1b[6~";
    case VK_F1:
      return "\x1bOP";
    case VK_F2:
      return "\x1bOQ";
    case VK_F3:
      return "\x1bOR";
    case VK_F4:
      return "\x1bOS";
    case VK_F5:
      return "\x1b[15~";
    case VK_F6:
      return "\x1b[17~";
    case VK_F7:
      return "\x1b[18~";
    case VK_F8:
      return "\x1b[19~";
    case VK_F9:
      return "\x1b[20~";
    case VK_F10:
      return "\x1b[21~";
    case VK_F11:
      return "\x1b[23~";
    case VK_F12:
      return "\x1b[24~";
    default:
      return {};
  }
}

constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

}  // namespace

std::string ConsoleKeyBytes(const KEY_EVENT_RECORD& key) {
  const char c = key.uChar.AsciiChar;
  if (!key.bKeyDown) {
    // Alt held while digits are typed on the keypad types that character when Alt is let go.
    return key.wVirtualKeyCode == VK_MENU && c != 0 ? std::string(1, c) : std::string();
  }
  std::string bytes;
  const std::string_view special = SequenceForKey(key.wVirtualKeyCode);
  const DWORD state = key.dwControlKeyState;
  // AltGr is reported as right Alt with left Ctrl: it types the character on the key (@, \, {
  // on many European keyboards), which is no Alt key.
  const bool alt = (state & kAlt) != 0 && (state & kCtrl) == 0;
  if (!special.empty()) {
    bytes = special;
  } else if (c != 0) {
    if (alt) bytes += '\x1b';
    bytes += c;
  } else if (alt && key.wVirtualKeyCode >= 'A' && key.wVirtualKeyCode <= 'Z') {
    // A console that gives no character for Alt with a letter still names the letter's key.
    const bool upper = (state & SHIFT_PRESSED) != 0;
    bytes = std::string("\x1b") + static_cast<char>(key.wVirtualKeyCode + (upper ? 0 : 'a' - 'A'));
  } else {
    return {};  // Shift, Ctrl and the like on their own
  }
  std::string repeated;
  for (WORD i = 0; i < (key.wRepeatCount ? key.wRepeatCount : 1); ++i) repeated += bytes;
  return repeated;
}

}  // namespace splbay
