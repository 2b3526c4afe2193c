// The one way out of the door.
#pragma once

#include <string>

namespace splbay {

// "Y" back to the BBS with the goodbye texts, "G" the caller ends the whole call, anything else
// back to the BBS silently. Never returns.
[[noreturn]] void ExitDoor(const std::string& mode);

}  // namespace splbay
