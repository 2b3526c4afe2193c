// The line ends of the configuration file named on the command line choose the form of
// RESTORE.BAT, and the door reads the same settings from either.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/app/app_state.h"
#include "door/app/door_settings.h"
#include "door/app/reset_state.h"
#include "door/io/get_input.h"
#include "door/session/start_door.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scratch_folder.h"

namespace splbay {
namespace {

using test_support::JoinLines;

class ConfigLineEnds : public testing::DoorTest {};

TEST_F(ConfigLineEnds, RemoteSessionConfigurationChoosesTheBatchForm) {
  std::vector<std::string> door_sys(52);
  door_sys[0] = "COM1:";
  door_sys[9] = "JOHN DOE";
  door_sys[18] = "60";
  door_sys[19] = "GR";
  const std::vector<std::string> cfg = {
      "DOOR.SYS", "BBS",           "Jane", "Sysop", "",  "F",      "N",
      "N",        "/srv/restore/", "",     "10",    "9", "set -e", ": 14",
      ": 15",     "rm -f LOCKED",  ": 17", ": 18"};
  for (const std::string end : {"\n", "\r\n"})
    for (PathStyle style : {PathStyle::kPosix, PathStyle::kWindows}) {
      ResetState();
      // Windows runs RESTORE.BAT with its own command interpreter: the DOS form whatever the ends.
      files.style = style;
      files.files["DOOR.SYS"] = JoinLines(door_sys, "\r\n");
      files.files["door.cfg"] = JoinLines(cfg, end);
      g_start.command_line = ParseCommandLine("door.cfg");
      g_input.idle_limit = 240;
      clock.Set(12, 30, 0);
      g_app.settings = ReadDoorSettings(StartDoor());
      EXPECT_EQ(g_app.settings.shell_batch, end == "\n" && style == PathStyle::kPosix);
      EXPECT_EQ(g_app.settings.restore_dir, "/srv/restore/");
      EXPECT_EQ(g_app.settings.batch_lines[3], "rm -f LOCKED");
    }
}

}  // namespace
}  // namespace splbay
