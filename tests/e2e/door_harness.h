// Runs the real door binary on pseudo-terminals: a scratch directory with the BBS's files, the
// caller's line (a pty whose slave the door opens as COM n), the sysop's console (a second pty or
// a pipe on the door's standard input and output), and an 80x25 terminal emulator to look at what
// either side would see.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/door_process.h"
#include "tests/e2e/door_session.h"
#include "tests/e2e/pty.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/terminal.h"
#include "tests/e2e/vt_screen.h"
#include "tests/support/scratch_folder.h"

namespace splbay::e2e {

// Path of the door program under test.
std::string DoorBinary();

// Bytes made readable in a failure message: ESC as \e, CR as \r, other controls as \xNN.
std::string Escaped(std::string_view bytes);

// Lines joined with CR LF after each one (the BBS's text-file shape): test_support::JoinLines.
using test_support::JoinLines;
// The inverse: a CR LF text split into its lines; false (with `lines` partly filled) when a line
// end is a bare LF or CR or the text does not end with CR LF.
bool SplitCrLf(std::string_view text, std::vector<std::string>& lines);

// A 52-line DOOR.SYS for a caller "John Smith" on COM1 with 60 minutes left and colour on.
// Index i holds line i+1.
std::vector<std::string> StandardDoorSys();

// The door's configuration file: lines 1-4 for the session, line 5 unused, lines 6-18 the door's
// own settings.
struct DoorConfig {
  std::string drop_file = "DOOR.SYS";
  std::string board_name = "Tape Vault BBS";
  std::string sysop_first = "Ada";
  std::string sysop_last = "Keeper";
  std::string restore_mode = "F";
  std::string redirect = "N";
  std::string user_bytes = "N";
  std::string restore_dir = "C:\\RESTORE\\";
  std::string data_dir;
  std::string highest_volume = "10";
  std::string locked_volumes = "9";
  std::vector<std::string> batch_lines = {"@ECHO OFF",
                                          "REM tape restore for the BBS",
                                          "REM (restore command)",
                                          "DEL LOCKED",
                                          "CALL BBS.BAT",
                                          "REM end"};
  std::string Text() const;
};

// A small catalogue: volume 1 with README.TXT.
std::string MinimalCatalogue();
// A main menu screen file (MainG), so the menu does not stop for the not-found notice, and the
// bytes of it that go out (all but its end-of-file mark).
std::string MainScreenFile();
std::string MainScreenSent();

// Files for a plain DOOR.SYS session: the configuration SPLBAY.DOR, DOOR.SYS, TAPELIST.LST and
// the main menu screen.
SessionSetup DoorSysSetup(const std::vector<std::string>& door_sys = StandardDoorSys(),
                          const DoorConfig& config = DoorConfig{});

// Drives a fresh session through the ANSI probe and the title to the main menu prompt.
testing::AssertionResult ReachMainMenu(DoorSession& s);

// Nodes that all confirmed a restore at once: each either shows the drive-in-use notice (and is
// led back out with Q, ending 254) or ends with the lock (255). `polls` waits of 0.1 s for the
// notice while the door runs, then one of `last_wait_s`; `exit_s` for each ending.
struct LockRaceOutcome {
  int granted = 0;
  int refused = 0;
};
void SettleLockRace(std::vector<std::unique_ptr<DoorSession>>& nodes, int polls, double last_wait_s,
                    double exit_s, LockRaceOutcome& outcome);

// The minute of the day on the wall clock, and one as HH:MM.
int MinuteOfDay();
std::string HhMm(int minute_of_day);
// The door counts minutes by the wall clock's minute of the day. A test that checks an exact
// minutes figure calls this first: it waits for the next minute when fewer than `seconds_needed`
// seconds are left of the current one.
void WaitForSteadyMinute(double seconds_needed);
// Whole minutes between two readings of MinuteOfDay (across midnight too).
int MinutesBetween(int start_minute, int end_minute);

// Checks a DOOR.SYS that the door wrote back against the one it started with: 52 CR LF lines,
// text items as read (trimmed), line 17 with dashes, line 19 (minutes left) within [low, high].
void ExpectDoorSysWrittenBack(const std::string& written,
                              const std::vector<std::string>& started_with, int low, int high);

}  // namespace splbay::e2e
