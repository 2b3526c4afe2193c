// The door's command line, read once: main takes from it how the host carries the caller (FD,
// -S) before the session starts, StartDoor the rest.
#pragma once

#include <optional>
#include <string>

#include "door/platform/door_error.h"
#include "door/platform/platform.h"

namespace splbay {

struct CommandLine {
  std::string text;          // as given: leading blanks removed, case kept
  std::string config_path;   // the first word that is no switch nor a switch's value; may be empty
  bool local_start = false;  // the word LOCAL (or /LOCAL)
  bool fd = false;           // FD: the caller is on standard input and output
  // -S [HOST:]PORT: the BBS's socket server that carries the caller.
  bool socket_server = false;
  std::string connect_host;
  int connect_port = 0;
  int screen_rows = 0;         // -R: the caller's height as the BBS gave it; 0 not given
  std::string drop_file_path;  // -D: the drop file named here, not in line 1
  LineHandle handle = -1;      // -H: the caller's inherited descriptor
  std::string handle_origin;   // "-H n" as given, for the messages about it
  std::string caller_charset;  // -C: the caller's character set
  // --sysop-shell: the sysop's shell key (F5) works. Off unless asked for, since a hosting
  // mistake (a BBS's pseudo-terminal taken as the sysop's console) would hand the caller a shell.
  bool sysop_shell = false;
  // The first switch with a value it cannot take. Read before there is a session to report it
  // to, it is thrown when the session starts.
  std::optional<DoorError> refusal;
};

CommandLine ParseCommandLine(const std::string& text);

}  // namespace splbay
