// The door's own configuration lines.
#pragma once

#include <array>
#include <string>

#include "door/session/configuration.h"

namespace splbay {

struct DoorSettings {
  std::string restore_mode;      // "V" whole volumes, "F" single files
  std::string redirect_to_port;  // "Y": the restore command's output goes to the caller's port
  std::string user_bytes;        // "Y": a file restore must fit the caller's download allowance
  std::string restore_dir;       // ends in a backslash, such as C:\RESTORE\ .
  // Where the sysop changes a value: "SPLBAY.DOR line 9" (restore_dir), "... line 8" (user_bytes).
  std::string restore_dir_origin;
  std::string user_bytes_origin;
  std::string restore_drive;  // drive letter of restore_dir, or the folder itself when native
  std::string data_dir;       // catalogue and screen files; empty = current directory
  float highest_volume = 0;
  std::string locked_volumes;              // blank-separated volume numbers closed to callers
  std::array<std::string, 6> batch_lines;  // lines of RESTORE.BAT, blanks kept
  // The configuration's lines end in LF alone: RESTORE.BAT is written for /bin/sh.
  bool shell_batch = false;
};

// The door's lines of the configuration: the one after the session kit's lines is read past,
// the 13 after it are the door's settings and RESTORE.BAT's lines. A file that ends early is
// error 62 naming the line it lacks.
DoorSettings ReadDoorSettings(const Configuration& config);
// "/LOCAL" start-up: the settings from SPLBAY.CFG in the current directory.
DoorSettings ReadLocalConfig();

}  // namespace splbay
