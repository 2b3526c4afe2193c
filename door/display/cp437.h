// Code page 437 as the PC shows it, in Unicode.
#pragma once

#include <string>

namespace splbay {

// UTF-8 text of the glyph the PC shows for a byte (0 shows as a blank).
const char* Cp437Utf8(unsigned char byte);

}  // namespace splbay
