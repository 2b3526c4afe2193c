// Callers handed over on a channel (the BBS's standard input/output, an inherited socket): the
// switches that name them, a session that is remote whatever port the drop file names, the hang-up
// that is only a close, and the input loop noticing an end at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "door/app/reset_state.h"
#include "door/io/door_title.h"
#include "door/io/get_input.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/platform/text_lines.h"
#include "door/session/exit_door.h"
#include "door/session/start_door.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scratch_folder.h"

namespace splbay {
namespace {

using testing::DoorTest;

using test_support::JoinLines;

// Builds a door.cfg whose first line names the drop file, followed by the board name, the sysop's
// two names and the door's own lines.
std::string Config(const std::string& drop) {
  return JoinLines({drop, "Sample BBS", "Jane", "Sysop", "", "F", "N", "N", "C:\\RESTORE\\", "",
                    "10", "9", "@ECHO OFF", "L14", "L15", "L16", "L17", "L18"});
}

std::string DoorSysOnPort(const std::string& port) {
  std::vector<std::string> lines(52);
  lines[0] = port;
  lines[1] = "19200";
  lines[9] = "JOHN DOE";
  lines[18] = "60";
  lines[19] = "GR";
  lines[43] = "11:00";
  return JoinLines(lines);
}

std::string Door32(const std::string& comm_type, const std::string& handle) {
  return JoinLines({comm_type, handle, "38400", "BBS", "1", "JANE DOE", "", "20", "45", "1", "1"});
}

class RemoteChannelTest : public DoorTest {
 protected:
  // Fixes the clock at 12:30 and points door.cfg at DOOR.SYS, so most tests only have to write a
  // drop file.
  RemoteChannelTest() {
    clock.Set(12, 30, 0);
    files.files["door.cfg"] = Config("DOOR.SYS");
  }
  // Parses the command line into g_start and sets the idle limit and the title before calling
  // StartDoor, so each start runs on the same settings.
  void Start(const std::string& command_line) {
    g_start.command_line = ParseCommandLine(command_line);
    g_input.idle_limit = 240;
    g_door_title = "Spool Bay 4.3-CMS";
    StartDoor();
  }
  // Runs `body` to the program's end; its exit code, or -1 when it returned.
  static int EndOf(const std::function<void()>& body) {
    // ProgramEnd is how the door's end reaches the test. Catching it turns the end into an exit
    // code that can be compared.
    try {
      body();
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    return -1;
  }
};

TEST_F(RemoteChannelTest, SwitchesNameTheHandleAndTheDropFile) {
  struct Case {
    const char* command_line;
    const char* drop_written;  // where the test puts the drop file
    std::string drop_text;
    // This is the handle the line is expected to be opened with; it is -1 in the FD cases, where
    // no handle is given.
    int handle;
    // In the table this is true only for the two DOOR32.SYS cases, whose comm type is 2.
    bool must_be_socket;
    bool fd_mode;
  } cases[] = {
      {"door.cfg -H 5", "DOOR.SYS", DoorSysOnPort("COM1:"), 5, false, false},
      {"-h 6 door.cfg", "DOOR.SYS", DoorSysOnPort("COM0:"), 6, false, false},
      {"door.cfg -D node3/door32.sys", "node3/door32.sys", Door32("2", "9"), 9, true, false},
      {"-D node3/DOOR32.SYS -H 4 door.cfg", "node3/DOOR32.SYS", Door32("2", "9"), 4, true, false},
      {"door.cfg -D node3/DOOR.SYS FD", "node3/DOOR.SYS", DoorSysOnPort("COM0:"), -1, false, true},
      {"door.cfg -D d/DORINFO1.DEF FD", "d/DORINFO1.DEF",
       JoinLines(
           {"BBS", "A", "B", "0", "38400 BAUD,N,8,1", "0", "JANE", "DOE", "X", "1", "20", "45"}),
       -1, false, true},
  };
  // Each case starts from reset state and removes the fixture's DOOR.SYS, so only the case's own
  // drop file exists. The open count starts again at zero.
  for (const Case& c : cases) {
    ResetState();
    files.files.erase("DOOR.SYS");
    files.files[c.drop_written] = c.drop_text;
    line.opens = 0;
    Start(c.command_line);
    // Only the last four characters of the path are compared, so "node3/door32.sys" passes
    // whatever directory form the stored path takes, as long as it ends in ".sys".
    EXPECT_EQ(g_session.drop_file_path.substr(g_session.drop_file_path.size() - 4),
              std::string(c.drop_written).substr(std::string(c.drop_written).size() - 4))
        << c.command_line;
    // Cases 2 and 5 use a DOOR.SYS on COM0:, which on its own gives a local session, yet here the
    // session is remote.
    EXPECT_EQ(g_session.local_mode, 0) << c.command_line << ": a channel is always remote";
    EXPECT_EQ(line.opens, 1) << c.command_line;
    // In case 4, "-H 4" wins over the handle 9 that the DOOR32.SYS names.
    EXPECT_EQ(line.last_settings.handle, c.handle) << c.command_line;
    EXPECT_EQ(line.last_settings.must_be_socket, c.must_be_socket) << c.command_line;
    EXPECT_EQ(line.last_settings.fd_mode, c.fd_mode) << c.command_line;
    EXPECT_TRUE(g_line.carrier_armed) << c.command_line;
    // The file is removed so the next case finds only its own drop file.
    files.files.erase(c.drop_written);
  }
}

// With FD, a DOOR.SYS on COM0: gives a remote session, while com_port_text keeps "COM0:" as read
// and the baud text is "LOCAL".
TEST_F(RemoteChannelTest, PortOfTheDropFileStaysForTheWriteBack) {
  files.files["DOOR.SYS"] = DoorSysOnPort("COM0:");
  Start("door.cfg FD");
  EXPECT_EQ(g_session.local_mode, 0);
  EXPECT_EQ(g_session.com_port_text, "COM0:");
  EXPECT_EQ(g_session.baud_text, "LOCAL");
}

// Comm type 0 with no switch is a local session, and no line is opened.
TEST_F(RemoteChannelTest, Door32LocalCommTypeIsALocalSession) {
  files.files["door.cfg"] = Config("DOOR32.SYS");
  files.files["DOOR32.SYS"] = Door32("0", "0");
  Start("door.cfg");
  EXPECT_EQ(g_session.local_mode, 1);
  EXPECT_EQ(line.opens, 0);
}

// The fake open fails with ENOTSOCK. StartDoor must report this as DoorError 68 instead of going
// on.
TEST_F(RemoteChannelTest, HandleThatCannotBeOpenedIsARunTimeError) {
  files.files["door.cfg"] = Config("DOOR32.SYS");
  files.files["DOOR32.SYS"] = Door32("2", "12");
  line.open_error = ENOTSOCK;
  try {
    Start("door.cfg");
    ADD_FAILURE() << "started on a handle that is no socket";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 68);
  }
}

// A DOOR32.SYS that names no line for its comm type is a mistake of the host's, told as such:
// the door never falls back to COM1, which would be some other device while the BBS's own
// terminal (the caller) became the sysop's console. FD or -H say where the caller is.
TEST_F(RemoteChannelTest, Door32WithoutItsLineIsRefusedUnlessFdOrHandleSaysWhere) {
  // The first four rows are refused: handle -1 for comm type 2, handle 0 or -1 for comm type 1,
  // and the unknown comm type 3. The same kinds of file start when FD or -H is given, and comm
  // type 2 with handle 7 opens directly.
  struct Case {
    const char* comm_type;
    const char* handle;
    const char* command_line;
    bool refused;
    const char* named;  // in the message
  } cases[] = {
      {"2", "-1", "door.cfg", true, "DOOR32.SYS line 2: \"-1\""},
      {"1", "0", "door.cfg", true, "DOOR32.SYS line 2: \"0\""},
      {"1", "-1", "door.cfg", true, "names no serial line"},
      {"3", "7", "door.cfg", true, "DOOR32.SYS line 1: comm type 3"},
      {"2", "-1", "door.cfg FD", false, ""},
      {"2", "-1", "door.cfg -H 6", false, ""},
      {"1", "0", "door.cfg FD", false, ""},
      {"2", "7", "door.cfg", false, ""},
  };
  for (const Case& c : cases) {
    ResetState();
    files.files["door.cfg"] = Config("DOOR32.SYS");
    files.files["DOOR32.SYS"] = Door32(c.comm_type, c.handle);
    line.opens = 0;
    // Labels each failure, for example "2/-1 door.cfg FD".
    const std::string what = std::string(c.comm_type) + "/" + c.handle + " " + c.command_line;
    if (!c.refused) {
      Start(c.command_line);
      EXPECT_EQ(line.opens, 1) << what;
      continue;
    }
    try {
      Start(c.command_line);
      ADD_FAILURE() << what << ": started";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, 68) << what;
      EXPECT_NE(e.detail.find(c.named), std::string::npos) << what << ": " << e.detail;
    }
    // A refusal must come before any attempt to open the line.
    EXPECT_EQ(line.opens, 0) << what << ": no line may be opened";
  }
}

// Three malformed -H values are tried: no number, a number with a letter in front, and one too
// large for any integer. Each must raise DoorError.
TEST_F(RemoteChannelTest, HandleSwitchWithoutANumberIsARunTimeError) {
  files.files["DOOR.SYS"] = DoorSysOnPort("COM1:");
  for (const char* cl : {"door.cfg -H", "door.cfg -H x5", "door.cfg -H 99999999999999999999"}) {
    ResetState();
    EXPECT_THROW(Start(cl), DoorError) << cl;
  }
}

// Hanging up on a network line sends the farewell but no ATH1, drops DTR once, does not sleep, and
// closes the line once; the exit code is 62.
TEST_F(RemoteChannelTest, GoodbyeOnAChannelOnlyClosesIt) {
  RemoteSession();
  line.network = true;
  g_session.drop_kind = DropFormat::kDoor32Sys;
  g_session.minutes_used = 7;
  EXPECT_EQ(EndOf([] { ExitDoor(ExitMode::kHangUp); }), 62);
  EXPECT_NE(line.sent.find("Thanks for calling, JOHN!"), std::string::npos);
  EXPECT_EQ(line.sent.find("ATH1"), std::string::npos);
  EXPECT_EQ(line.dtr_log, std::vector<bool>{false}) << "dropping a connection's DTR closes it";
  EXPECT_EQ(clock.slept, 0) << "no modem waits";
  EXPECT_EQ(line.closes, 1);
}

// Time from an event scripted at `at` seconds to the program's end inside GetInput.
class NoticeTest : public RemoteChannelTest {
 protected:
  // The session's minutes are counted from the current minute, and `at` is moved onto the
  // monotonic clock. The event fires on the first clock advance that reaches it. Example: starting
  // at monotonic 100 with at 0.35, the event fires at 100.35; if GetInput ends at 100.40, the
  // result is 0.05.
  double SecondsToNotice(double at, const std::function<void()>& event) {
    g_session.drop_kind =
        DropFormat::kDoor32Sys;  // nothing to write back, so no pause on the way out
    LocalTime now = clock.Now();
    g_session.door_start_minute = static_cast<int16_t>(now.hour * 60 + now.minute);
    bool fired = false;
    at += clock.Monotonic();
    // The `fired` flag makes the event run once, because the clock keeps advancing after it.
    clock.on_advance = [&](double t) {
      if (!fired && t >= at) {
        fired = true;
        event();
      }
    };
    // -1 would mean GetInput returned instead of ending the program.
    EXPECT_NE(EndOf([] {
                GetInput({.max_length = 1,
                          .time_limit = 240,
                          .echo_fg = 10,
                          .return_at_max = true,
                          .prompt_fg = 11});
              }),
              -1);
    EXPECT_TRUE(fired) << "the prompt ended before the event";
    return clock.Monotonic() - at;
  }
};

TEST_F(NoticeTest, HangUpAtAPromptIsNoticedWithinATenthOfASecond) {
  // The times are off whole seconds, so a loop that only looked at the line once per second would
  // go over 0.1.
  for (double at : {0.35, 1.01, 2.5}) {
    ResetState();
    RemoteSession();
    line.carrier = true;
    // Opens the fake line so that the carrier has a line to be lost from.
    line.Open(LineSettings{});
    double took = SecondsToNotice(at, [this] { line.carrier = false; });
    EXPECT_LT(took, 0.1) << "hang-up at " << at << " s";
  }
}

TEST_F(NoticeTest, StopRequestFromTheBbsIsNoticedWithinATenthOfASecond) {
  RemoteSession();
  // The BBS's stop request is a terminate flag set 0.42 s in.
  EXPECT_LT(SecondsToNotice(0.42, [this] { processes.terminate = true; }), 0.1);
}

// The console is no terminal and its input ends after "x", as when the door is scripted.
TEST_F(NoticeTest, ScriptedLocalSessionEndsWhenItsInputEnds) {
  LocalSession();
  console.terminal = false;
  console.Type("x");
  console.input_ended = true;
  // "x" answers the prompt; the next prompt finds nothing more will come.
  EXPECT_EQ(GetInput({.max_length = 1,
                      .time_limit = 240,
                      .echo_fg = 10,
                      .return_at_max = true,
                      .prompt_fg = 11})
                .text,
            "x");
  // The second prompt must end the program with code 0 within 0.1 s and show "Carrier lost ...",
  // instead of waiting out the 240-second limit.
  double before = clock.Monotonic();
  EXPECT_EQ(EndOf([] {
              GetInput({.max_length = 1,
                        .time_limit = 240,
                        .echo_fg = 10,
                        .return_at_max = true,
                        .prompt_fg = 11});
            }),
            0);
  EXPECT_LT(clock.Monotonic() - before, 0.1) << "not the keyboard time limit";
  EXPECT_NE(console.output.find("Carrier lost ..."), std::string::npos);
}

// DEL (0x7f) erases the "b", so "ab", DEL, "c", Enter gives "ac".
TEST_F(NoticeTest, DelFromTheLocalKeyboardErasesLikeBackspace) {
  LocalSession();
  console.Type(
      "ab\x7f"
      "c\r");
  EXPECT_EQ(
      GetInput({.max_length = 10, .time_limit = 240, .echo_fg = 10, .prompt_fg = 11, .echo = true})
          .text,
      "ac");
}

}  // namespace
}  // namespace splbay
