/*
 * Tests the session clock. UpdateTimeAccounting turns the minutes given at start, the sysop's
 * adjustment and the logon and door-start minutes of the day into minutes left and minutes used;
 * SecondsOfDay wraps at midnight. CheckSessionTime, given the last activity time, ends idle
 * sessions and sessions with one minute left, reopens the port during two idle windows, and looks
 * at the carrier in those windows. CarrierLost shows a local notice, writes the drop file back and
 * ends with the exit code already set. The tests drive DoorTest's fake clock and line and catch
 * ProgramEnd to read exit codes.
 */
#include "door/session/session_clock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/get_input.h"
#include "door/io/status_line.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/platform/exit_code.h"
#include "door/platform/time_of_day.h"
#include "door/session/exit_door.h"
#include "door/session/start_door.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using testing::DoorTest;

// ---- time accounting ------------------------------------------------------------------------

struct AccountingCase {
  // The label is printed for a failing case and also becomes the test's name.
  const char* what;
  // Minute values count minutes of the day from midnight, for example 1190 for 19:50 and 1430 for
  // 23:50.
  int16_t at_start, adjust, logon_minute, door_start_minute;
  int hour, minute;  // now
  int16_t left, used;
};

// Lets gtest print a case by its label instead of its raw bytes.
void PrintTo(const AccountingCase& c, std::ostream* os) {
  *os << c.what;
}

class AccountingTest : public DoorTest, public ::testing::WithParamInterface<AccountingCase> {};

TEST_P(AccountingTest, MinutesLeftAndUsed) {
  const AccountingCase& c = GetParam();
  g_session.minutes_at_start = c.at_start;
  g_session.sysop_time_adjust = c.adjust;
  g_session.logon_minute = c.logon_minute;
  g_session.door_start_minute = c.door_start_minute;
  clock.Set(c.hour, c.minute, 30);
  // The clock stands at :30 seconds, yet only whole minutes count: in "plain", 20:10:30 with the
  // door started at 20:00 gives 10 minutes and leaves 50 of 60. Minutes used are counted from
  // logon, 19:50, which gives 20.
  UpdateTimeAccounting();
  EXPECT_EQ(g_session.minutes_left, c.left);
  EXPECT_EQ(g_session.minutes_used, c.used);
}

// Past midnight the count adds a day: with the door at 1430 and the time 00:10, 10 - 1430 + 1440 =
// 20 minutes. The adjustment is subtracted, so -15 gives 30 - 10 + 15 = 35 minutes, while +25
// gives -5, which is held at 0.
INSTANTIATE_TEST_SUITE_P(
    Clock, AccountingTest,
    ::testing::Values(AccountingCase{"plain", 60, 0, 1190, 1200, 20, 10, 50, 20},
                      AccountingCase{"door ran past midnight", 30, 0, 1420, 1430, 0, 5, 15, 25},
                      AccountingCase{"logon before midnight", 60, 0, 1438, 2, 0, 10, 52, 12},
                      AccountingCase{"logon 23:55, door 00:01", 60, 0, 1435, 1, 0, 5, 56, 10},
                      AccountingCase{"door 23:50, 60 minutes, now 00:10", 60, 0, 1430, 1430, 0, 10,
                                     40, 20},
                      AccountingCase{"never below zero", 30, 0, 1200, 1200, 20, 45, 0, 45},
                      AccountingCase{"one minute stays one", 30, 0, 1200, 1200, 20, 29, 1, 29},
                      AccountingCase{"sysop gave 15", 30, -15, 1200, 1200, 20, 10, 35, 10},
                      AccountingCase{"sysop took 25", 30, 25, 1200, 1200, 20, 10, 0, 10}),
    [](const ::testing::TestParamInfo<AccountingCase>& info) {
      // Keeps only letters and digits, since gtest names allow no spaces; "door ran past midnight"
      // becomes "doorranpastmidnight".
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// The result runs from 0 to 86399; one second after 23:59:59 it is 0 again.
TEST_F(DoorTest, SecondsOfDayCountsFromMidnight) {
  clock.Set(0, 0, 0);
  EXPECT_EQ(SecondsOfDay(), 0);
  clock.Set(23, 59, 59);
  EXPECT_EQ(SecondsOfDay(), 86399);
  clock.Advance(1);
  EXPECT_EQ(SecondsOfDay(), 0);
  clock.Set(13, 2, 3);
  EXPECT_EQ(SecondsOfDay(), 13 * 3600 + 2 * 60 + 3);
}

// ---- inactivity and time limits -------------------------------------------------------------

class SessionTimeTest : public DoorTest {
 protected:
  SessionTimeTest() { Fresh(); }

  // A remote session at 20:00 whose caller has just typed; CHAIN.TXT sessions write nothing
  // back, so an ending session spends no time on the drop file.
  void Fresh() {
    ResetState();
    ResetLocalScreen();
    line.sent.clear();
    RemoteSession();
    g_session.drop_kind = DropFormat::kChainTxt;
    g_session.minutes_left = 60;
    clock.Set(20, 0, 0);
    // Setting last activity to now starts each test with zero idle seconds.
    g_input.last_activity = SecondsOfDay();
  }

  // Calls CheckSessionTime every `interval` seconds until the caller has been idle for
  // `idle_seconds`; returns how often the port was opened again.
  int RefreshesWhileIdle(double interval, int idle_seconds) {
    int opens_before = line.opens;
    int32_t start = g_input.last_activity;
    while (SecondsOfDay() - start < idle_seconds) {
      CheckSessionTime(g_input.last_activity);
      clock.Advance(interval);
    }
    return line.opens - opens_before;
  }

  // Runs one check; returns the exit code when the session ended inside, else -1.
  int Check() {
    try {
      CheckSessionTime(g_input.last_activity);
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    return -1;
  }
};

// Limits under 60 seconds, such as 59 and 0, become 300. The notice gives the limit in minutes:
// 240 is "4.0", 90 is "1.50" and 100 is "1.66".
TEST_F(SessionTimeTest, IdleLimitIsExclusive) {
  struct Case {
    int16_t limit;
    int16_t effective;
    std::string text;
  };
  const Case cases[] = {{240, 240, "Keyboard timeout after 4.0 minutes . . ."},
                        {59, 300, "Keyboard timeout after 5.0 minutes . . ."},
                        {0, 300, "Keyboard timeout after 5.0 minutes . . ."},
                        {60, 60, "Keyboard timeout after 1.0 minutes . . ."},
                        {90, 90, "Keyboard timeout after 1.50 minutes . . ."},
                        {100, 100, "Keyboard timeout after 1.66 minutes . . ."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    Fresh();
    g_input.idle_limit = c.limit;

    // Being idle for exactly the effective limit is still allowed; one second more ends the
    // session.
    clock.Advance(c.effective);
    EXPECT_EQ(Check(), -1);
    // The check writes the effective limit back into g_input.idle_limit.
    EXPECT_EQ(g_input.idle_limit, c.effective);
    EXPECT_EQ(line.sent.find("Keyboard timeout"), std::string::npos);

    clock.Advance(1);
    double slept_before = clock.slept;
    EXPECT_EQ(Check(), 0);
    size_t at = line.sent.find(c.text);
    ASSERT_NE(at, std::string::npos) << line.sent;
    // red, centred, with a beep after it, after two line ends
    EXPECT_NE(line.sent.find("\x1b[1;31;40m" + c.text), std::string::npos);
    EXPECT_NE(line.sent.find(c.text + "\x1b[0m\x07"), std::string::npos);
    EXPECT_NE(line.sent.rfind("\r\n\r\n", at), std::string::npos);
    // After the timeout notice the door pauses at least 3 seconds.
    EXPECT_GE(clock.slept - slept_before, 3);
    EXPECT_NE(line.sent.find("Thank you for using"), std::string::npos);  // ExitDoor "Y"
  }
}

// 23:59:50 to 00:03:50 counts as 240 idle seconds even though the seconds of the day went down, so
// 241 ends the session.
TEST_F(SessionTimeTest, IdleCountsAcrossMidnight) {
  clock.Set(23, 59, 50);
  g_input.last_activity = SecondsOfDay();
  clock.Set(0, 3, 50);  // 240 seconds later
  EXPECT_EQ(Check(), -1);
  clock.Advance(1);
  EXPECT_EQ(Check(), 0);
  EXPECT_NE(line.sent.find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos);
}

// A last activity of 0 counts as unset: it is replaced by the current time, and the 200 seconds
// before do not count.
TEST_F(SessionTimeTest, UnsetLastActivityStartsNow) {
  g_input.last_activity = 0;
  clock.Advance(200);
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(g_input.last_activity, SecondsOfDay());
}

// Two minutes left passes silently, while one minute ends the session with the red notice and,
// unlike the idle timeout, with no 3-second pause.
TEST_F(SessionTimeTest, OneMinuteLeftEndsTheSession) {
  g_session.minutes_left = 2;
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(line.sent, "");

  g_session.minutes_left = 1;
  EXPECT_EQ(Check(), 0);
  EXPECT_NE(line.sent.find("\x1b[1;31;40mSorry, but your time has expired!\x1b[0m\x07"),
            std::string::npos)
      << line.sent;
  EXPECT_LT(clock.slept, 3);  // no pause before the goodbye
}

// The door started at 20:00 with 60 minutes and it is now 20:59, so one minute is left and the
// next check ends the session.
TEST_F(SessionTimeTest, AccountingThatLeavesOneMinuteEndsTheNextCheck) {
  g_session.door_start_minute = 20 * 60;
  g_session.minutes_at_start = 60;
  clock.Set(20, 59, 0);
  g_input.last_activity = SecondsOfDay();
  UpdateTimeAccounting();
  ASSERT_EQ(g_session.minutes_left, 1);
  EXPECT_EQ(Check(), 0);
  EXPECT_NE(line.sent.find("Sorry, but your time has expired!"), std::string::npos);
}

// The check puts the local cursor back at row 9, column 33 of the output, even after it was moved
// to 1,1.
TEST_F(SessionTimeTest, PutsTheLocalCursorBackOnTheOutputPosition) {
  g_output.screen_row = 9;
  g_output.screen_col = 33;
  LocalGotoXY(1, 1);
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(LocalCursorRow(), 9);
  EXPECT_EQ(LocalCursorCol(), 33);
}

// ---- port refresh ---------------------------------------------------------------------------

TEST_F(SessionTimeTest, RefreshWindowsReopenThePortWhileTheCallerIsIdle) {
  struct Case {
    double interval;
    int first_minute;
    int second_minute;
  };
  // Each refresh pauses 2 seconds, so a window of 50-55 seconds holds up to three refreshes.
  const Case cases[] = {{0.25, 3, 3}, {1, 2, 2}, {2, 2, 2}, {5, 1, 1}, {7, 0, 1}, {11, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    clock.Set(20, 0, 0);
    g_input.last_activity = SecondsOfDay();
    EXPECT_EQ(RefreshesWhileIdle(c.interval, 60), c.first_minute);
    EXPECT_EQ(RefreshesWhileIdle(c.interval, 120), c.second_minute);
    EXPECT_TRUE(line.IsOpen());
    // The first open, made by RemoteSession, is the only one not matched by a close.
    EXPECT_EQ(line.opens - 1, line.closes);
  }
  EXPECT_EQ(line.sent, "");  // the caller sees nothing of it
  EXPECT_TRUE(g_line.carrier_armed);
  EXPECT_EQ(g_session.local_mode, 0);
}

// At 52 idle seconds the door closes the port and reopens it on port 1, outside FD mode. It pauses
// at least 2 s and sends nothing.
TEST_F(SessionTimeTest, IdleOf52SecondsReopensThePort) {
  clock.Advance(52);
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(line.closes, 1);
  EXPECT_EQ(line.opens, 2);
  EXPECT_EQ(line.last_settings.port, 1);
  EXPECT_FALSE(line.last_settings.fd_mode);
  EXPECT_GE(clock.slept, 2);
  EXPECT_EQ(line.sent, "");
}

// Each idle time here lies just outside one of the two windows (49, 56, 109, 116) or past both
// (200).
TEST_F(SessionTimeTest, NoRefreshOutsideTheWindows) {
  for (int idle : {49, 56, 109, 116, 200}) {
    clock.Set(20, 0, 0);
    g_input.last_activity = SecondsOfDay();
    clock.Advance(idle);
    EXPECT_EQ(Check(), -1);
  }
  EXPECT_EQ(line.opens, 1);
  EXPECT_EQ(line.closes, 0);
}

TEST_F(SessionTimeTest, LocalSessionNeverRefreshes) {
  ResetState();
  LocalSession();
  // 999 minutes keep the time limit from ending the idle loop.
  g_session.minutes_left = 999;
  clock.Set(20, 0, 0);
  g_input.last_activity = SecondsOfDay();
  EXPECT_EQ(RefreshesWhileIdle(0.5, 120), 0);
  EXPECT_EQ(line.closes, 0);
}

TEST_F(SessionTimeTest, FdModeOnlyChecksTheCarrier) {
  // Fossil mode 1 stands for FD: in the windows the port is not reopened and only the carrier is
  // looked at.
  g_line.fossil_mode = 1;
  EXPECT_EQ(RefreshesWhileIdle(1, 120), 0);
  EXPECT_EQ(line.closes, 0);
  EXPECT_TRUE(line.IsOpen());

  // A carrier gone in a window ends the session silently.
  clock.Set(20, 0, 0);
  g_input.last_activity = SecondsOfDay();
  clock.Advance(49);
  line.carrier = false;
  EXPECT_EQ(Check(), -1);  // outside the window nothing looks at the line
  clock.Advance(1);
  EXPECT_EQ(Check(), 0);
  EXPECT_EQ(line.closes, 1);  // the session's end closes it
  // Row 10 from index 19 shows the notice; "Carrier lost ..." is 16 characters long.
  EXPECT_EQ(LocalRowText(10).substr(19, 16), "Carrier lost ...");
}

// When the carrier is gone after the reopen at 50 s, the session ends with code 0 and no goodbye
// goes to the caller.
TEST_F(SessionTimeTest, CarrierGoneAfterTheReopenEndsTheSession) {
  clock.Advance(50);
  line.carrier = false;
  EXPECT_EQ(Check(), 0);
  EXPECT_EQ(line.sent.find("Thank you"), std::string::npos);
  EXPECT_EQ(LocalRowText(10).substr(19, 16), "Carrier lost ...");
}

// ---- carrier loss ---------------------------------------------------------------------------

class CarrierLostTest : public DoorTest {
 protected:
  CarrierLostTest() {
    RemoteSession();
    g_start.board_name = "The Tape Vault";
    g_session.drop_kind = DropFormat::kDoorSys;
    g_session.drop_file_path = "DOOR.SYS";
    // The placeholder "OLD" lets the test see that the drop file was written back.
    files.files["DOOR.SYS"] = "OLD\r\n";
  }

  // Treats a return from CarrierLost as a failure; otherwise gives the exit code it ended with.
  int Lose() {
    try {
      CarrierLost();
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    ADD_FAILURE() << "CarrierLost returned";
    return -1;
  }
};

TEST_F(CarrierLostTest, ShowsTheLossLocallyAndLeavesSilently) {
  DisplayText("OLD TEXT", {.fg = 7, .row = 5, .col = 1});
  line.carrier = false;
  g_exit.exit_code = 0;
  EXPECT_EQ(Lose(), 0);

  std::string row = LocalRowText(10);
  EXPECT_EQ(row.substr(19, 39), "Carrier lost ... Loading The Tape Vault");
  // The high byte of a cell is its attribute. Columns are counted from 1 here, while the row text
  // is indexed from 0.
  EXPECT_EQ(LocalCell(10, 20) >> 8, 0x0C);                    // bright red
  EXPECT_EQ(LocalCell(10, 20 + 16) >> 8, 0x0B);               // " Loading " bright cyan
  EXPECT_EQ(LocalCell(10, 20 + 25) >> 8, 0x0B);               // the board's name
  EXPECT_EQ(LocalRowText(5).find("OLD"), std::string::npos);  // the screen was cleared
  EXPECT_EQ(line.sent.find("Carrier lost"), std::string::npos);
  EXPECT_EQ(line.sent.find("Thank you"), std::string::npos);
  // The drop file is still written back.
  EXPECT_NE(files.files["DOOR.SYS"].find("\r\nJOHN DOE\r\n"), std::string::npos);
  EXPECT_FALSE(g_line.carrier_armed);
  EXPECT_FALSE(line.IsOpen());
}

TEST_F(CarrierLostTest, KeepsTheExitCodeSetBefore) {
  g_exit.exit_code = 255;
  line.carrier = false;
  // An exit code set before the loss, 255 here, is the one the program ends with.
  EXPECT_EQ(Lose(), 255);
}

TEST_F(CarrierLostTest, NothingShownWhileTheLocalDisplayIsOff) {
  // With the local display off, neither the screen nor the console shows the notice.
  g_session.screen_display = 0;
  line.carrier = false;
  Lose();
  EXPECT_EQ(LocalRowText(10).find("Carrier lost"), std::string::npos);
  EXPECT_EQ(console.output.find("Carrier lost"), std::string::npos);
}

}  // namespace
}  // namespace splbay
