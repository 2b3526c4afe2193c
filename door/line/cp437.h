// Code page 437 as the PC shows it, in Unicode.
#pragma once

#include <string>

namespace splbay {

// UTF-8 text of the glyph the PC shows for a byte (0 shows as a blank).
const char* Cp437Utf8(unsigned char byte);

// The byte whose glyph is the Unicode character `code`; -1 when code page 437 has none. A
// character that two bytes show (the blank of 0 and 32) gives the higher byte.
int Cp437FromUnicode(char32_t code);

}  // namespace splbay
