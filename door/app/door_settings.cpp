#include "door/app/door_settings.h"

#include <vector>

#include "door/app/main_menu.h"
#include "door/app/restore_batch.h"
#include "door/display/sys/door_error.h"
#include "door/display/sys/dos_path.h"
#include "door/display/sys/error_codes.h"
#include "door/display/sys/helpers.h"
#include "door/session/exit_door.h"
#include "door/session/get_input.h"
#include "door/session/start_door.h"
#include "door/state.h"

namespace splbay {
namespace {

// lines[0] is configuration line 6 (the restore mode) through lines[12], line 18.
void FillSettings(const std::vector<std::string>& lines) {
  DoorSettings& s = app.settings;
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

void ReadDoorSettings() {
  if (!kit.start.config_file)
    throw DoorError{kErrBadFileNumber, kLocDoorSettings, "no configuration file open"};
  std::vector<std::string> lines;
  // Line 5 (7 after the two GTUSER.BBS lines) belongs to nobody; the door's lines follow it.
  const int first = kit.start.config_lines_read + 1;
  for (int i = 0; i < 14; ++i) {
    std::string line;
    if (!kit.start.config_file->NextLine(line))
      throw MissingLine("configuration file", first + i, first + 13, first);
    ++kit.start.config_lines_read;
    if (i > 0) lines.push_back(line);
  }
  CloseConfigFile();
  FillSettings(lines);
}

void ReadLocalConfig() {
  if (FileMissing("SPLBAY.CFG")) {
    ShowNotice("   %} SPLBAY.CFG Does not Exists, /LOCAL Option Needs this CFG, }     ", kRule67,
               12);
    PressEnter();
    ExitDoor("Y");
  }
  int err = 0;
  std::unique_ptr<LineSource> file = platform.files->OpenLines(ResolveDosPath("SPLBAY.CFG"), err);
  if (!file) throw FileError(err, kLocDoorSettings, "SPLBAY.CFG");
  std::vector<std::string> lines;
  std::string line;
  for (int n = 1; n <= 18; ++n) {
    if (!file->NextLine(line)) throw MissingLine("SPLBAY.CFG", n, 18, 5);
    if (n >= 6) lines.push_back(line);
  }
  FillSettings(lines);
  app.settings.shell_batch = ConfigWantsShellBatch(ResolveDosPath("SPLBAY.CFG"));
  app.settings.redirect_to_port = "N";
}

}  // namespace splbay
