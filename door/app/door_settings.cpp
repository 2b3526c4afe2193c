#include "door/app/door_settings.h"

#include <vector>

#include "door/app/main_menu.h"
#include "door/app/settings_check.h"
#include "door/io/get_input.h"
#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/error_codes.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/session/exit_door.h"

namespace splbay {
namespace {

// lines[0] is configuration line 6 (the restore mode) through lines[12], line 18.
DoorSettings SettingsFrom(const std::vector<std::string>& lines) {
  DoorSettings s;
  s.restore_mode = UpperCase(Trim(lines[0]));
  s.redirect_to_port = Trim(lines[1]);
  s.user_bytes = Trim(lines[2]);
  s.restore_dir = Trim(lines[3]);
  // A DOS folder names its drive by letter; a native folder is itself where the free space is read.
  const bool dos_drive = s.restore_dir.size() >= 2 && s.restore_dir[1] == ':';
  s.restore_drive = dos_drive ? s.restore_dir.substr(0, 1) : s.restore_dir;
  s.data_dir = Trim(lines[4]);
  s.highest_volume = static_cast<float>(ReadDecimalNumber(lines[5]));
  s.locked_volumes = Trim(lines[6]);
  for (size_t i = 0; i < s.batch_lines.size(); ++i) s.batch_lines[i] = lines[7 + i];
  return s;
}

// A configuration that ends early says which line it lacks: a file written without the unused
// line 5 is the usual cause.
DoorError MissingLine(const std::string& file, int line, int last, int unused) {
  return DoorError{kErrInputPastEnd, kLocDoorSettings,
                   file + ": line " + std::to_string(line) +
                       " missing (the file needs lines 1 to " + std::to_string(last) + "; line " +
                       std::to_string(unused) + " is read past)"};
}

}  // namespace

DoorSettings ReadDoorSettings(const Configuration& config) {
  // Line 5 (7 after the two GTUSER.BBS lines) belongs to nobody; the door's lines follow it.
  const int first = config.kit_lines + 1;
  const int last = first + 13;
  const int present = static_cast<int>(config.lines.size());
  if (present < last) throw MissingLine(config.name, present + 1, last, first);
  const std::vector<std::string> door_lines(config.lines.begin() + first,
                                            config.lines.begin() + last);
  ApplySettingChecks(CheckSettingLines(config.name, first + 1, door_lines));
  DoorSettings s = SettingsFrom(door_lines);
  s.restore_dir_origin = config.name + " line " + std::to_string(first + 4);
  s.user_bytes_origin = config.name + " line " + std::to_string(first + 3);
  // A configuration in the Linux form (LF alone) gets a RESTORE.BAT for /bin/sh; Windows runs
  // RESTORE.BAT with its own command interpreter, so there it is always the DOS one.
  s.shell_batch = config.lf_alone && g_platform.files->Style() == PathStyle::kPosix;
  return s;
}

DoorSettings ReadLocalConfig() {
  if (FileMissing("SPLBAY.CFG")) {
    ShowNotice("   %} SPLBAY.CFG Does not Exists, /LOCAL Option Needs this CFG, }     ", kRule67,
               12);
    PressEnter();
    ExitDoor(ExitMode::kGoodbye);
  }
  DoorSettings s = ReadDoorSettings(ReadConfiguration(ResolveDosPath("SPLBAY.CFG"), "SPLBAY.CFG",
                                                      "SPLBAY.CFG", kLocDoorSettings));
  s.redirect_to_port = "N";
  return s;
}

}  // namespace splbay
