/*
 * Tests StartDoor and the configuration readers. Whole-word switches on the command line choose a
 * local start, FD mode or a configuration file. door.cfg names the drop file, with %tokens% and
 * drive letters resolved through the fake file system. StartDoor reads the drop file, opens the
 * line for a remote caller and returns the Configuration that ReadDoorSettings later turns into
 * settings. Failures covered are a missing or short configuration, an unknown drop file, an old
 * DOS and lines that cannot be opened. DetectAnsi and ReadLocalConfig are tested as well.
 */
#include "door/session/start_door.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "door/app/app_state.h"
#include "door/app/door_settings.h"
#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/io/door_title.h"
#include "door/io/get_input.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/platform/exit_code.h"
#include "door/platform/helpers.h"
#include "door/platform/text_lines.h"
#include "door/session/exit_door.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using testing::DoorTest;

// A DOOR.SYS of 52 lines with the items a session needs.
std::string DoorSys(const std::string& port = "COM1:", const std::string& name = "JOHN DOE") {
  std::string lines[52];
  lines[0] = port;
  lines[1] = "19200";
  lines[2] = "8";
  lines[3] = "1";
  lines[4] = "19200";
  lines[5] = lines[6] = lines[7] = lines[8] = "Y";
  lines[9] = name;
  lines[10] = "SPRINGFIELD, IL";
  lines[14] = "30";
  lines[15] = "12";
  lines[16] = "12/25/93";
  lines[17] = "3600";
  lines[18] = "60";
  lines[19] = "GR";
  lines[43] = "11:00";
  return JoinDosLines(lines, 52);
}

std::string Config(const std::string& drop, const std::vector<std::string>& extra = {}) {
  // The padding checks trimming: "  Sample BBS  " is read as "Sample BBS", and " Jane " with "
  // Sysop " becomes "Jane Sysop". Extra lines, used for GTUSER's port and node, come right after
  // these four lines.
  std::vector<std::string> lines = {drop, "  Sample BBS  ", " Jane ", " Sysop "};
  lines.insert(lines.end(), extra.begin(), extra.end());
  // The lowercase "f" is read back as restore mode "F".
  for (const char* l : {"", "f", "N", "N", "C:\\RESTORE\\", "", "10", "9", "@ECHO OFF", "L14",
                        "L15", "L16", "L17", "L18"})
    lines.push_back(l);
  return JoinDosLines(lines.data(), lines.size());
}

class StartDoorTest : public DoorTest {
 protected:
  StartDoorTest() { clock.Set(12, 30, 0); }
  Configuration Start(const std::string& command_line) {
    g_start.command_line = ParseCommandLine(command_line);
    g_input.idle_limit = 240;
    g_door_title = "Spool Bay 4.3-CMS";
    return StartDoor();
  }
};

// Only whole words count as switches, and "local" works as well as "/LOCAL". "/5", "/10", "*5" and
// "*%IRQ%" are accepted but change neither local nor fossil mode.
TEST_F(StartDoorTest, CommandLineSwitchesAreWholeWords) {
  struct {
    std::string command_line;
    std::map<std::string, std::string> env;
    bool local;
    int fossil;
  } cases[] = {
      {"/LOCAL", {}, true, 0},
      {"local", {}, true, 0},
      {"/usr/local/splbay/door.cfg", {}, false, 0},  // a path holding LOCAL is not a switch
      {"/srv/fdoors/door.cfg", {}, false, 0},        // nor one holding FD
      {"door.cfg FD", {}, false, 1},
      {"door.cfg /5", {}, false, 0},
      {"door.cfg /10", {}, false, 0},
      {"door.cfg *5", {}, false, 0},
      {"door.cfg *%IRQ%", {{"IRQ", "7"}}, false, 0},
  };
  for (const auto& c : cases) {
    ResetState();
    processes.env = c.env;
    files.files.clear();
    files.files["DOOR.SYS"] = DoorSys();
    files.files["door.cfg"] = Config("DOOR.SYS");
    files.files["usr/local/splbay/door.cfg"] = Config("DOOR.SYS");
    files.files["srv/fdoors/door.cfg"] = Config("DOOR.SYS");
    // Maps drive C onto the fake folder "c".
    processes.env["SPLBAY_DRIVE_C"] = "c";
    // Absolute paths in the cases live under the fake root.
    std::string cl = c.command_line;
    if (cl.rfind("/usr", 0) == 0 || cl.rfind("/srv", 0) == 0) cl = cl.substr(1);
    Start(cl);
    EXPECT_EQ(g_start.command_line.local_start, c.local) << c.command_line;
    EXPECT_EQ(g_line.fossil_mode, c.fossil) << c.command_line;
    EXPECT_EQ(g_session.local_mode, c.local ? 1 : 0) << c.command_line;
  }
}

// On 10 Dec 1993 the date reads "121093", and 12:30 gives logon minute 12*60+30 = 750. No drop
// file is read, no port is opened and there are no configuration lines.
TEST_F(StartDoorTest, LocalSessionDefaults) {
  clock.SetDate(1993, 12, 10);
  const Configuration config = Start("/LOCAL");
  EXPECT_EQ(g_session.caller_name, "SysOp");
  EXPECT_EQ(g_session.first_name, "SysOp");
  EXPECT_EQ(g_session.minutes_at_start, 999);
  EXPECT_EQ(g_start.board_name, "Local");
  EXPECT_EQ(g_session.last_call_date, "121093");
  EXPECT_EQ(g_session.logon_time, "12:30");
  EXPECT_EQ(g_session.logon_minute, 750);
  EXPECT_EQ(g_session.baud_text, "LOCAL");
  EXPECT_EQ(g_session.drop_kind, DropFormat::kNone);
  EXPECT_EQ(line.opens, 0);
  EXPECT_TRUE(config.lines.empty());
}

// CONFIG LOCAL: a local session on the board's own configuration. The drop file is not there
// (it would only be written for a caller), and the door's lines still come out right, two lines
// later for a GTUSER.BBS board.
TEST_F(StartDoorTest, ConfigLocalReadsTheDoorLinesButNoDropFile) {
  struct {
    std::string drop;
    std::vector<std::string> extra;
  } cases[] = {{"C:\\BBS\\DOOR.SYS", {}}, {"%PCBDIR%\\GTUSER.BBS", {"2", "3"}}};
  for (const auto& c : cases) {
    ResetState();
    files.files.clear();
    files.files["door.cfg"] = Config(c.drop, c.extra);
    const Configuration config = Start("door.cfg LOCAL");
    EXPECT_EQ(g_session.local_mode, 1) << c.drop;
    EXPECT_EQ(g_session.drop_kind, DropFormat::kNone) << c.drop;
    EXPECT_EQ(g_session.caller_name, "SysOp") << c.drop;
    // With no drop file, port and node both stay at 1.
    EXPECT_EQ(g_session.com_port, 1) << c.drop;
    EXPECT_EQ(g_session.node, 1) << c.drop;
    EXPECT_EQ(g_start.board_name, "Local") << c.drop;
    EXPECT_EQ(line.opens, 0) << c.drop;
    // For GTUSER.BBS the door's lines begin two lines later, yet the same settings come out.
    g_app.settings = ReadDoorSettings(config);
    EXPECT_EQ(g_app.settings.restore_mode, "F") << c.drop;
    EXPECT_EQ(g_app.settings.restore_dir, "C:\\RESTORE\\") << c.drop;
    EXPECT_EQ(g_app.settings.highest_volume, 10) << c.drop;
    EXPECT_EQ(g_app.settings.locked_volumes, "9") << c.drop;
    EXPECT_EQ(g_app.settings.batch_lines[0], "@ECHO OFF") << c.drop;
    EXPECT_EQ(g_app.settings.batch_lines[5], "L18") << c.drop;
  }
}

// A missing configuration under LOCAL is DoorError 53, and its text names the file.
TEST_F(StartDoorTest, ConfigLocalWithAMissingConfigurationNamesTheFile) {
  try {
    Start("nothere.cfg LOCAL");
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 53);
    EXPECT_NE(e.detail.find("nothere.cfg"), std::string::npos) << e.detail;
  }
}

// The configuration is returned with the door's lines still unread, and ReadDoorSettings reads
// them afterwards.
TEST_F(StartDoorTest, RemoteDoorSysSessionOpensThePortAndLeavesTheConfigOpen) {
  files.files["DOOR.SYS"] = DoorSys();
  files.files["door.cfg"] = Config("DOOR.SYS");
  const Configuration config = Start("door.cfg");
  EXPECT_EQ(g_session.drop_kind, DropFormat::kDoorSys);
  EXPECT_EQ(g_start.board_name, "Sample BBS");
  EXPECT_EQ(g_session.sysop_name, "Jane Sysop");
  EXPECT_EQ(g_session.first_name, "JOHN");
  EXPECT_EQ(g_session.minutes_left, 60);
  EXPECT_EQ(line.opens, 1);
  EXPECT_EQ(line.last_settings.port, 1);
  EXPECT_FALSE(line.last_settings.fd_mode);
  EXPECT_TRUE(g_line.carrier_armed);
  g_app.settings = ReadDoorSettings(config);
  EXPECT_EQ(g_app.settings.restore_mode, "F");
  EXPECT_EQ(g_app.settings.batch_lines[0], "@ECHO OFF");
  EXPECT_EQ(g_app.settings.batch_lines[5], "L18");
}

// "%pcbnode%" is replaced case-insensitively by PCBNODE's value, 3, and the file is found as
// "c/pcb/3/door.sys". The stored path keeps the configuration's backslashes.
TEST_F(StartDoorTest, DropFilePathTokensAndCase) {
  processes.env["PCBNODE"] = "3";
  processes.env["SPLBAY_DRIVE_C"] = "c";
  files.files["c/pcb/3/door.sys"] = DoorSys();
  files.files["door.cfg"] = Config("C:\\pcb\\%pcbnode%\\door.sys");
  Start("door.cfg");
  EXPECT_EQ(g_session.drop_file_path, "C:\\pcb\\3\\door.sys");
  EXPECT_EQ(g_session.drop_kind, DropFormat::kDoorSys);
}

// A DOOR.SYS on COM0: gives a local session without opening the line.
TEST_F(StartDoorTest, DoorSysOnComZeroIsALocalSession) {
  files.files["DOOR.SYS"] = DoorSys("COM0:");
  files.files["door.cfg"] = Config("DOOR.SYS");
  Start("door.cfg");
  EXPECT_EQ(g_session.local_mode, 1);
  EXPECT_EQ(line.opens, 0);
}

// An unknown drop file ends the program with the notice on row 2 after a 3-second sleep.
TEST_F(StartDoorTest, UnknownDropFileEndsWithTheConfigurationError) {
  files.files["door.cfg"] = Config("C:\\BBS\\WHATEVER.TXT");
  EXPECT_THROW(Start("door.cfg"), ProgramEnd);
  EXPECT_NE(LocalRowText(2).find("Configuration error!  You must specify the path"),
            std::string::npos);
  EXPECT_EQ(clock.slept, 3);
}

// "FD" alone names no configuration, so the program ends with kExitFatalError and a notice on row
// 20.
TEST_F(StartDoorTest, MissingConfigurationPath) {
  try {
    Start("FD");
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, kExitFatalError);
  }
  EXPECT_NE(LocalRowText(20).find("No Configuration file has been specified!"), std::string::npos);
}

TEST_F(StartDoorTest, ConfigurationTroubleIsARunTimeError) {
  try {
    Start("nothere.cfg");
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 53);
  }
  ResetState();
  files.files["short.cfg"] = "DOOR.SYS\r\nBBS\r\n";
  try {
    Start("short.cfg");
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 62);
    // The sysop is told which line, as for the door's own lines.
    EXPECT_NE(e.detail.find("short.cfg: line 3 missing (the file is too short)"), std::string::npos)
        << e.detail;
  }
}

TEST_F(StartDoorTest, GtuserReadsPortAndNodeFromTheConfiguration) {
  files.files["GTUSER.BBS"] = "JOHN DOE 1 2 3\r\n";
  files.files["door.cfg"] = Config("GTUSER.BBS", {"COM2", "0"});
  // Whatever StartDoor does after reading the configuration is ignored; the fields checked below
  // are already set by then.
  try {
    Start("door.cfg");
  } catch (const ProgramEnd&) {
  } catch (const DoorError&) {
  }
  EXPECT_EQ(g_session.com_port_text, "COM2");
  EXPECT_EQ(g_session.com_port, 1);  // "COM2" is no number: 0, then 1
  // A node of "0" also becomes 1.
  EXPECT_EQ(g_session.node, 1);
}

// DOS 2.10 ends the program before door.cfg is changed or any line is opened.
TEST_F(StartDoorTest, OldDosEndsAtOnce) {
  processes.env["SPLBAY_DOS_VERSION"] = "2.10";
  files.files["door.cfg"] = Config("DOOR.SYS");
  EXPECT_THROW(Start("door.cfg"), ProgramEnd);
  EXPECT_EQ(files.files["door.cfg"], Config("DOOR.SYS"));
  EXPECT_EQ(line.opens, 0);
}

TEST_F(StartDoorTest, FossilModeWithoutAChannel) {
  files.files["DOOR.SYS"] = DoorSys();
  files.files["door.cfg"] = Config("DOOR.SYS");
  line.open_error = 9;
  // In FD mode a failed open ends the program with a local notice on row 10, not with a DoorError.
  EXPECT_THROW(Start("door.cfg FD"), ProgramEnd);
  EXPECT_NE(LocalRowText(10).find("Fossil driver not initialized!"), std::string::npos);
}

TEST_F(StartDoorTest, DirectModeWithoutADeviceIsARunTimeError) {
  files.files["DOOR.SYS"] = DoorSys();
  files.files["door.cfg"] = Config("DOOR.SYS");
  // Outside FD mode a failed open is DoorError 68.
  line.open_error = 2;
  try {
    Start("door.cfg");
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 68);
  }
}

TEST_F(StartDoorTest, AnsiProbe) {
  RemoteSession();
  g_session.ansi = 0;
  // Only the ESC[6n query is answered, with a cursor report of 24;80.
  line.on_send = [this](std::string_view sent) {
    if (sent == "\x1b[6n") line.Type("\x1b[24;80R");
  };
  DetectAnsi();
  // After a space, the query is sent; the answer sets ansi to -1 and is read completely. With no
  // answer, ansi stays 0.
  EXPECT_EQ(g_session.ansi, -1);
  EXPECT_EQ(line.sent, " \x1b[6n");
  EXPECT_EQ(line.Pending(), 0u);

  g_session.ansi = 0;
  line.on_send = nullptr;
  DetectAnsi();
  EXPECT_EQ(g_session.ansi, 0);
}

TEST_F(StartDoorTest, LocalConfigLines) {
  std::vector<std::string> lines = {"", "",    "", "",    "",   " v ", "y", "y", "",
                                    "", "2 5", "", " A ", "B ", "C",   "D", "E", "F"};
  // SPLBAY.CFG has 18 lines. " v " is read as "V" and "2 5" as 25, while batch lines keep their
  // spaces; 17 lines raise DoorError.
  files.files["SPLBAY.CFG"] = JoinDosLines(lines.data(), lines.size());
  g_app.settings = ReadLocalConfig();
  EXPECT_EQ(g_app.settings.restore_mode, "V");
  EXPECT_EQ(g_app.settings.redirect_to_port, "N");
  EXPECT_EQ(g_app.settings.user_bytes, "y");
  EXPECT_EQ(g_app.settings.restore_dir, "");
  EXPECT_EQ(g_app.settings.restore_drive, "");
  EXPECT_FLOAT_EQ(g_app.settings.highest_volume, 25);
  EXPECT_EQ(g_app.settings.batch_lines[0], " A ");
  EXPECT_EQ(g_app.settings.batch_lines[1], "B ");

  files.files["SPLBAY.CFG"] = JoinDosLines(lines.data(), 17);
  EXPECT_THROW(ReadLocalConfig(), DoorError);
}

TEST_F(StartDoorTest, MissingLocalConfigShowsTheNoticeAndEnds) {
  g_session.local_mode = 1;
  g_session.screen_display = -1;
  g_start.command_line.local_start = true;
  // Enter is typed in advance so any wait for a key after the notice can finish.
  console.Type("\r");
  EXPECT_THROW(ReadLocalConfig(), ProgramEnd);
  EXPECT_NE(LocalRowText(13).find("SPLBAY.CFG Does not Exists, /LOCAL Option Needs this CFG"),
            std::string::npos);
  EXPECT_EQ(g_exit.exit_code, 0);
}

}  // namespace
}  // namespace splbay
