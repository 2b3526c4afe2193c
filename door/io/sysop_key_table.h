// The sysop's key table: every key the door acts on at the local keyboard, what it does, and the
// terminal sequences that stand for it. The input routine decodes the terminal's bytes with it,
// HandleSysopKey acts only on the keys in it, and `splbay --keys` and splbay(1) print it, so the
// door and what the sysop reads cannot drift apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/session_record.h"

namespace splbay {

// How a terminal encodes a key, told by the bytes after ESC.
enum class KeyFamily {
  kEscAlone,      // ESC with nothing after it: the Esc key
  kEscLetter,     // ESC x: Alt (Meta) with a letter
  kCsiLetter,     // ESC [ A: cursor keys in normal mode
  kCsiTilde,      // ESC [ 13 ~: VT220-style function and editing keys
  kSs3,           // ESC O R: xterm's F1-F4, cursor keys in application mode
  kLinuxConsole,  // ESC [ [ C: the Linux console's F1-F5
};

// Where a key stands in the key help that Home puts on the sysop's two rows.
struct KeyHelp {
  int row = 0;    // 24 or 25; 0: not in the key help
  int place = 0;  // left to right on its row
  // Its text in PCBoard sessions and in the others; empty where it is left out.
  std::string_view pcboard;
  std::string_view others;
  // The session flag shown as Y or N between the text's brackets; null for none.
  int16_t SessionRecord::*flag = nullptr;
};

struct SysopKey {
  std::string_view name;       // as printed on the keyboard: "F3", "Up arrow", "Alt-X"
  int key_code;                // the PC key code the door acts on (get_input.h)
  std::string_view title;      // a few words: "Printer"
  std::string_view session;    // what it does to the session, the sysop's screen included
  std::string_view caller;     // what the caller sees
  std::string_view drop_file;  // what the drop file written back at the end carries
  // Every sequence a terminal may send for the key, as the bytes after ESC ("" for ESC alone).
  std::span<const std::string_view> sequences;
  KeyHelp help{};
};

// The whole table, in the order the sysop reads it.
std::span<const SysopKey> SysopKeys();
// The key with this key code; null when the door does nothing for it.
const SysopKey* FindSysopKey(int key_code);
// The key code of the bytes a terminal sent after ESC; 0 when they are no key of the table.
int SysopKeyCodeOf(std::string_view after_escape);

KeyFamily FamilyOf(std::string_view after_escape);
std::string_view FamilyName(KeyFamily family);
// A sequence as a sysop reads it: "ESC [ 13 ~", "ESC O R", "ESC x", "ESC".
std::string SequenceText(std::string_view after_escape);

// One row of the key help, from the table: its text and where its flags go.
struct KeyHelpFlag {
  int col;
  int16_t SessionRecord::*flag;
};
struct KeyHelpRow {
  std::string text;
  std::vector<KeyHelpFlag> flags;
};
// `first_col`: the column the text starts in, which the flags' columns count from.
KeyHelpRow KeyHelpRowOf(int row, bool pcboard, int first_col);

// The table as plain text, lines of at most 79 characters: what `splbay --keys` prints.
std::string SysopKeysText();

}  // namespace splbay
