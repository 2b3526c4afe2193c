// The one way out of the door.
#pragma once

#include <string>

namespace splbay {

// The ways out of the door.
enum class ExitMode {
  kGoodbye,  // back to the BBS with the goodbye texts
  kHangUp,   // the caller ends the whole call
  kSilent,   // back to the BBS without a word
};

// Never returns.
[[noreturn]] void ExitDoor(ExitMode mode);

struct ExitDoorState {
  bool in_progress = false;  // ExitDoor runs once; a loss during its goodbye just ends
};

// Program-wide: one session per process.
extern ExitDoorState g_exit_door;

}  // namespace splbay
