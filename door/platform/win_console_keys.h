// What the Windows console's key events become for the door: the bytes an xterm sends for the
// same key, so that one key table (door/io/sysop_key_table.h) decodes the sysop's keys on
// every system.
#pragma once

#include <windows.h>

#include <string>

namespace splbay {

// The bytes for one event that ReadConsoleInput gave (the console's input code page being 437):
// a character as it is, a function, cursor or editing key as its xterm sequence, Alt with a
// character as ESC and the character. Empty for a key that types nothing (Shift alone, a key's
// release), except the release of Alt that ends a character typed on the numeric keypad.
std::string ConsoleKeyBytes(const KEY_EVENT_RECORD& key);

}  // namespace splbay
