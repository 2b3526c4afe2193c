// Session start-up: command line, configuration, drop file, caller port.
#pragma once

#include <string>

#include "door/platform/platform.h"
#include "door/session/configuration.h"

namespace splbay {

// Returns the configuration file named on the command line, read once (no lines for a LOCAL
// start): the door's settings come from its lines after the session kit's.
Configuration StartDoor();
void DetectAnsi();
void OpenCallerPort();

// Start-up: the door's own values, the command line and the configuration file.
struct StartState {
  std::string command_line;    // as given: leading blanks removed, case kept
  bool local_start = false;    // the command line holds the word LOCAL
  std::string drop_file_path;  // -D: the drop file named on the command line, not in line 1
  LineHandle handle = -1;      // -H: the caller's inherited descriptor named on the command line
  std::string handle_origin;   // "-H n" as given, for the messages about it
  std::string caller_charset;  // -C: the caller's character set named on the command line
  // --sysop-shell: the sysop's shell key (F5) works. Off unless asked for, since a hosting
  // mistake (a BBS's pseudo-terminal taken as the sysop's console) would hand the caller a shell.
  bool sysop_shell = false;
  std::string board_name;
};

// Program-wide: one session per process.
extern StartState g_start;

}  // namespace splbay
