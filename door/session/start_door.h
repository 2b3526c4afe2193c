// Session start-up: command line, configuration, drop file, caller port.
#pragma once

#include <string>

namespace splbay {

void StartDoor();
void DetectAnsi();
void OpenCallerPort();
// The next line of the configuration file that StartDoor left open (blanks kept). Reading past
// its end is run-time error 62.
std::string ReadConfigLine();
void CloseConfigFile();

}  // namespace splbay
