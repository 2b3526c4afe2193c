// The Windows console's key events, as ReadConsoleInput reports them, reach the sysop's key table
// as the keys they are.
#include "door/platform/win_console_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "door/io/get_input.h"
#include "door/io/sysop_key_table.h"

namespace splbay {
namespace {

KEY_EVENT_RECORD Key(WORD vk, char c, DWORD state = 0, bool down = true, WORD repeat = 1) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = down;
  key.wRepeatCount = repeat;
  key.wVirtualKeyCode = vk;
  key.uChar.AsciiChar = c;
  key.dwControlKeyState = state;
  return key;
}

// The key code the door's table finds for the bytes (0: no sysop key).
int TableKey(const std::string& bytes) {
  if (bytes.empty() || bytes[0] != '\x1b') return 0;
  return SysopKeyCodeOf(std::string_view(bytes).substr(1));
}

TEST(WinConsoleKeys, EverySysopKeyReachesTheTable) {
  struct {
    const char* what;
    KEY_EVENT_RECORD key;
    int code;
  } cases[] = {
      {"Home", Key(VK_HOME, 0), kKeyHome},
      // The console's enhanced keys (the grey block) report the same virtual keys.
      {"grey Home", Key(VK_HOME, 0, ENHANCED_KEY), kKeyHome},
      {"Up", Key(VK_UP, 0, ENHANCED_KEY), kKeyUp},
      {"Down", Key(VK_DOWN, 0), kKeyDown},
      {"Left", Key(VK_LEFT, 0), kKeyLeft},
      {"Right", Key(VK_RIGHT, 0), kKeyRight},
      {"F3", Key(VK_F3, 0), kKeyF3},
      {"F4", Key(VK_F4, 0), kKeyF4},
      {"F5", Key(VK_F5, 0), kKeyF5},
      {"F7", Key(VK_F7, 0), kKeyF7},
      {"F8", Key(VK_F8, 0), kKeyF8},
      {"F9", Key(VK_F9, 0), kKeyF9},
      {"F10", Key(VK_F10, 0), kKeyF10},
      {"Alt-X", Key('X', 'x', LEFT_ALT_PRESSED), kKeyAltX},
      {"Alt-X right Alt", Key('X', 'x', RIGHT_ALT_PRESSED), kKeyAltX},
      {"Alt-Shift-X", Key('X', 'X', LEFT_ALT_PRESSED | SHIFT_PRESSED), kKeyAltX},
      {"Alt-N", Key('N', 'n', LEFT_ALT_PRESSED), kKeyAltN},
      // Some consoles give no character with Alt: the letter's key still names it.
      {"Alt-X without a character", Key('X', 0, LEFT_ALT_PRESSED), kKeyAltX},
      {"Alt-N without a character", Key('N', 0, LEFT_ALT_PRESSED), kKeyAltN},
      {"Esc", Key(VK_ESCAPE, '\x1b'), kKeyEsc},
      {"Esc without a character (wine's console)", Key(VK_ESCAPE, 0), kKeyEsc},
  };
  for (const auto& c : cases) {
    const std::string bytes = ConsoleKeyBytes(c.key);
    if (c.code == kKeyEsc) {
      EXPECT_EQ(bytes, "\x1b") << c.what;
      continue;
    }
    EXPECT_EQ(TableKey(bytes), c.code) << c.what;
    ASSERT_NE(FindSysopKey(c.code), nullptr) << c.what;
  }
}

TEST(WinConsoleKeys, TypedCharactersStayCharacters) {
  struct {
    const char* what;
    KEY_EVENT_RECORD key;
    std::string bytes;
  } cases[] = {
      {"a letter", Key('A', 'a'), "a"},
      {"Enter", Key(VK_RETURN, '\r'), "\r"},
      {"Backspace", Key(VK_BACK, '\b'), "\b"},
      {"Ctrl-C is a key, not a stop", Key('C', '\x03', LEFT_CTRL_PRESSED), "\x03"},
      // AltGr (right Alt with left Ctrl) types the key's third character: no Alt sequence.
      {"AltGr-Q on a German keyboard", Key('Q', '@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), "@"},
      {"code page 437 box character", Key(VK_OEM_5, '\xb3'), "\xb3"},
      {"a held key repeats", Key('Y', 'y', 0, true, 3), "yyy"},
      {"a held F10 repeats", Key(VK_F10, 0, 0, true, 2), "\x1b[21~\x1b[21~"},
      {"a key let go types nothing", Key('A', 'a', 0, false), ""},
      {"Shift alone", Key(VK_SHIFT, 0, SHIFT_PRESSED), ""},
      {"Alt alone", Key(VK_MENU, 0, LEFT_ALT_PRESSED), ""},
      {"Alt with a digit key on the keypad, still held", Key(VK_NUMPAD1, 0, LEFT_ALT_PRESSED), ""},
      // Alt-2-0-1 on the keypad: the character arrives when Alt is let go.
      {"Alt let go after keypad digits", Key(VK_MENU, '\xc9', 0, false), "\xc9"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConsoleKeyBytes(c.key), c.bytes) << c.what;
}

}  // namespace
}  // namespace splbay
