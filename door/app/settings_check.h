// What the door cannot use in its own configuration lines, named by file and line before any
// caller depends on it.
#pragma once

#include <string>
#include <vector>

#include "door/session/configuration.h"

namespace splbay {

struct SettingProblem {
  int line = 0;        // the configuration line, counted from 1
  bool fatal = false;  // false: the door goes on with what the old door made of the value
  std::string text;    // "SPLBAY.DOR line 6: ..." with what was expected
};

// The problems of the door's lines, which start at `first_line` (6, or 8 after GTUSER.BBS's
// two). `door_lines` are the 13 lines from there.
std::vector<SettingProblem> CheckSettingLines(const std::string& file, int first_line,
                                              const std::vector<std::string>& door_lines);

// Names each warning for the sysop and stops at the first fatal problem (a DoorError).
void ApplySettingChecks(const std::vector<SettingProblem>& problems);

struct DoorSettings;
// What is wrong with the restore folder (line 9) when it is not there, else empty. A caller who
// asks for a restore is then only told that there is no room.
std::string MissingRestoreFolder(const DoorSettings& settings);
// Start-up: a missing restore folder is named on the sysop's diagnostics.
void WarnOfMissingRestoreFolder(const DoorSettings& settings);
// A restore refused for want of room: when the folder is missing, SPLBAY.ERR says so.
void RecordMissingRestoreFolder(const DoorSettings& settings);

}  // namespace splbay
