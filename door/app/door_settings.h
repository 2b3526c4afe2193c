// The door's own configuration lines.
#pragma once

#include <array>
#include <string>

namespace splbay {

struct DoorSettings {
  std::string restore_mode;      // "V" whole volumes, "F" single files
  std::string redirect_to_port;  // "Y": the restore command's output goes to the caller's port
  std::string user_bytes;        // "Y": a file restore must fit the caller's download allowance
  std::string restore_dir;       // ends in a backslash, such as C:\RESTORE\ .
  std::string restore_drive;     // drive letter of restore_dir, or the folder itself when native
  std::string data_dir;          // catalogue and screen files; empty = current directory
  float highest_volume = 0;
  std::string locked_volumes;               // blank-separated volume numbers closed to callers
  std::array<std::string, 6> batch_lines;  // lines of RESTORE.BAT, blanks kept
  // The configuration's lines end in LF alone: RESTORE.BAT is written for /bin/sh.
  bool shell_batch = false;
};

// Reads the door's lines from the configuration file that StartDoor left open, then closes it.
void ReadDoorSettings();
// "/LOCAL" start-up: reads SPLBAY.CFG from the current directory.
void ReadLocalConfig();

}  // namespace splbay
