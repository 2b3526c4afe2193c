// The code the door ends with, which the BBS's batch file tests after the door.
#pragma once

namespace splbay {

// The exit codes the BBS's batch file tests after the door.
constexpr int kExitLeftDoor = 254;          // the caller left the door or the keyboard timed out
constexpr int kExitRestoreRequested = 255;  // RESTORE.BAT is waiting to be run
constexpr int kExitCallEnded = 62;          // the caller ended the whole call from the door
constexpr int kExitCallEndedShort = 1;      // the same after a CALLINFO.BBS or USERINFO.DAT session
// A fatal error ended the door (SPLBAY.ERR and standard error say which): a code no normal end
// uses, so that the BBS tells a broken set-up from a caller who left.
constexpr int kExitFatalError = 2;

struct ExitState {
  int exit_code = 0;  // the last SetExitCode wins
};

// Program-wide: one session per process.
extern ExitState g_exit;

void SetExitCode(int code);

}  // namespace splbay
