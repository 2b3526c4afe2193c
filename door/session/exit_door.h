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

// The end of the program.
struct ExitState {
  int exit_code = 0;              // the last SetExitCode wins
  bool exit_in_progress = false;  // ExitDoor runs once; a loss during its goodbye just ends
};

// Program-wide: one session per process.
extern ExitState g_exit;

}  // namespace splbay
