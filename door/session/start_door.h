// Session start-up: command line, configuration, drop file, caller port.
#pragma once

#include <string>

#include "door/platform/platform.h"
#include "door/session/command_line.h"
#include "door/session/configuration.h"

namespace splbay {

// Returns the configuration file named on the command line, read once (no lines for a LOCAL
// start): the door's settings come from its lines after the session kit's.
Configuration StartDoor();
void DetectAnsi();
void OpenCallerPort();

// Start-up: the command line and what the configuration file names.
struct StartState {
  CommandLine command_line;
  std::string board_name;
};

// Program-wide: one session per process.
extern StartState g_start;

}  // namespace splbay
