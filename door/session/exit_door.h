// The one way out of the door.
#pragma once

#include <string>

namespace splbay {

// The modes of ExitDoor, compared upper-cased; any other mode is taken as kExitSilent.
inline constexpr const char kExitGoodbye[] = "Y";  // back to the BBS with the goodbye texts
inline constexpr const char kExitHangUp[] = "G";   // the caller ends the whole call
inline constexpr const char kExitSilent[] = "N";   // back to the BBS without a word

// Never returns.
[[noreturn]] void ExitDoor(const std::string& mode);

}  // namespace splbay
