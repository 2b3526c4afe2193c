// Session start-up: command line, configuration, drop file, caller port.
#pragma once

#include <string>

#include "door/session/configuration.h"

namespace splbay {

// Returns the configuration file named on the command line, read once (no lines for a LOCAL
// start): the door's settings come from its lines after the session kit's.
Configuration StartDoor();
void DetectAnsi();
void OpenCallerPort();

}  // namespace splbay
