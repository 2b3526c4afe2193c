/*
 * Keeps the process-wide exit code, cut to the one byte an exit status holds.
 */
#include "door/platform/exit_code.h"

namespace splbay {

ExitState g_exit;

void SetExitCode(int code) {
  // Masking keeps only the low byte: 256 becomes 0 and -1 becomes 255.
  g_exit.exit_code = code & 0xFF;
}

}  // namespace splbay
