/*
 * Helpers shared by the end-to-end door tests, which build a door's files, drive a session and
 * check what it leaves behind. DoorSysSetup gathers the standard DOOR.SYS, a DoorConfig's text,
 * the small catalogue and the main menu screen into one file map. ReachMainMenu and SettleLockRace
 * then drive sessions started from such a setup through their prompts. The minute helpers work
 * together: call WaitForSteadyMinute first, take two MinuteOfDay readings, and let MinutesBetween
 * compare them. Escaped and SplitCrLf turn the door's CR LF output into readable failure messages
 * and checkable lines.
 */
#include "tests/e2e/door_harness.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace splbay::e2e {

std::string DoorBinary() {
  // SPLBAY_BINARY_DIR is a macro given at build time.
  return std::string(SPLBAY_BINARY_DIR) + "/splbay";
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  // Reading as unsigned char makes bytes 128-255 compare as large, so they reach the \xNN branch
  // instead of turning negative.
  for (unsigned char c : bytes) {
    if (c == 27) {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      // A real backslash is doubled, so input text "\e" stays distinct from an escaped ESC byte.
      out += "\\\\";
    } else if (c < 32 || c >= 127) {
      // For example, DEL (127) shows as \x7F and byte 0xFF as \xFF.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool SplitCrLf(std::string_view text, std::vector<std::string>& lines) {
  lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    // The first CR or LF ends the line, and it must begin a CR LF pair. "A\nB" stops at once with
    // lines {"A"}.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return false;
    }
    lines.emplace_back(text.substr(start, end - start));
    // A bare LF, a CR followed by another byte, or a CR as the last byte (which compares "\r"
    // against "\r\n") all fail here. Empty text returns true with no lines.
    if (text.compare(end, 2, "\r\n") != 0) return false;
    start = end + 2;
  }
  return true;
}

std::vector<std::string> StandardDoorSys() {
  return {
      "COM1:",         // 1 port
      "38400",         // 2 connect speed
      "8",             // 3 data bits
      "2",             // 4 node
      "38400",         // 5 DTE rate
      "Y",             // 6 screen display
      "N",             // 7 printer
      "N",             // 8 page bell
      "N",             // 9 caller alarm
      "John Smith",    // 10 caller
      "Springfield",   // 11 city
      "555-0100",      // 12 home phone
      "555-0199",      // 13 data phone
      "PASSWORD",      // 14 password
      "100",           // 15 security
      "5",             // 16 times on
      "03/14/93",      // 17 last call
      "3600",          // 18 seconds left
      "60",            // 19 minutes left
      "GR",            // 20 graphics
      "23",            // 21 page length
      "N",             // 22 expert
      "1,2,3",         // 23 conferences
      "1",             // 24 conference
      "12/31/99",      // 25 expiration
      "17",            // 26 user record
      "Z",             // 27 protocol
      "4",             // 28 uploads
      "9",             // 29 downloads
      "100",           // 30 K downloaded today
      "2000",          // 31 daily K limit
      "01/02/70",      // 32 birth date
      "C:\\BBS",       // 33 main dir
      "C:\\BBS\\GEN",  // 34 gen dir
      "Ada Keeper",    // 35 sysop
      "Jonny",         // 36 alias
      "00:00",         // 37 event time
      "Y",             // 38 error corrected
      "Y",             // 39 ANSI NG
      "Y",             // 40 record locking
      "7",             // 41 default colour
      "0",             // 42 time credits
      "03/01/93",      // 43 last scan
      "10:00",         // 44 time of call
      "09:00",         // 45 last call time
      "99",            // 46 max daily files
      "0",             // 47 files today
      "123",           // 48 K uploaded
      "456",           // 49 K downloaded
      "likes tapes",   // 50 comment
      "3",             // 51 doors opened
      "11",            // 52 messages left
  };
}

std::string DoorConfig::Text() const {
  std::vector<std::string> lines = {drop_file,   board_name,   sysop_first,    sysop_last,
                                    "",          restore_mode, redirect,       user_bytes,
                                    restore_dir, data_dir,     highest_volume, locked_volumes};
  for (const std::string& b : batch_lines) lines.push_back(b);
  // The text ends in CR LF. Shell-form tests strip the CRs afterwards.
  return JoinLines(lines);
}

std::string MinimalCatalogue() {
  return "************Volume # 1\r\n************ 1,000\r\n"
         "README.TXT        1,000  01-01-93  12:00a   \\\r\n";
}

std::string MainScreenFile() {
  // The trailing \x1a is the end-of-file mark that MainScreenSent leaves out.
  return "\x1b[1;1fTAPE VAULT MAIN MENU\r\n(F)ind (L)ocate (Q)uit\x1a";
}

std::string MainScreenSent() {
  std::string file = MainScreenFile();
  // Only the last byte is dropped; the leading ESC positioning sequence stays.
  return file.substr(0, file.size() - 1);
}

SessionSetup DoorSysSetup(const std::vector<std::string>& door_sys, const DoorConfig& config) {
  SessionSetup setup;
  // Each file the session needs is keyed by its name.
  setup.files["MainG"] = MainScreenFile();
  setup.files["SPLBAY.DOR"] = config.Text();
  setup.files["DOOR.SYS"] = JoinLines(door_sys);
  setup.files["TAPELIST.LST"] = MinimalCatalogue();
  return setup;
}

testing::AssertionResult ReachMainMenu(DoorSession& s) {
  // The first failed read is returned as it is, so the message names the prompt that never came.
  if (auto r = s.caller().ReadUntil(" to Continue "); !r) return r;
  s.caller().Type("\r");
  return s.caller().ReadUntil("> Menu Command? ");
}

int MinuteOfDay() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // For example, 14:05 gives 845.
  return tm.tm_hour * 60 + tm.tm_min;
}

std::string HhMm(int minute_of_day) {
  // This folds any integer into one day: -1 becomes 1439 ("23:59") and 1500 becomes 60 ("01:00").
  minute_of_day = (minute_of_day % 1440 + 1440) % 1440;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minute_of_day / 60, minute_of_day % 60);
  return buf;
}

void WaitForSteadyMinute(double seconds_needed) {
  auto now = std::chrono::system_clock::now();
  double into_minute =
      std::chrono::duration<double>(now.time_since_epoch()).count() -
      60.0 * std::floor(std::chrono::duration<double>(now.time_since_epoch()).count() / 60.0);
  // For example, 57.5 s into the minute with 5 s needed leaves 2.5 s, so the sleep is 2.55 s. The
  // extra 0.05 s makes the wake-up land past the minute boundary.
  double left = 60.0 - into_minute;
  if (left < seconds_needed)
    std::this_thread::sleep_for(std::chrono::duration<double>(left + 0.05));
}

int MinutesBetween(int start_minute, int end_minute) {
  // For example, 1435 to 5 (across midnight) gives (5 - 1435 + 1440) % 1440 = 10. Equal readings
  // give 0, and a day or more cannot be told apart.
  return (end_minute - start_minute + 1440) % 1440;
}

void ExpectDoorSysWrittenBack(const std::string& written,
                              const std::vector<std::string>& started_with, int low, int high) {
  std::vector<std::string> got;
  // A bad line end is only an EXPECT, so the line-by-line comparison still reports. The count is
  // an ASSERT because the indexing below needs all 52 lines.
  EXPECT_TRUE(SplitCrLf(written, got)) << "not a CR LF text: " << Escaped(written);
  ASSERT_EQ(got.size(), 52u) << Escaped(written);
  // atoi gives 0 for text that is not a number. The EXPECT_EQ below also rejects forms like "060"
  // or "60 ", since to_string gives "60".
  int left = std::atoi(got[18].c_str());
  EXPECT_GE(left, low) << "line 19: " << got[18];
  EXPECT_LE(left, high) << "line 19: " << got[18];
  EXPECT_EQ(got[18], std::to_string(left)) << "line 19 is a plain number";
  std::vector<std::string> want = started_with;
  for (std::string& line : want) {
    // Spaces are trimmed from both ends; a line of spaces only becomes "".
    size_t b = line.find_first_not_of(' ');
    size_t e = line.find_last_not_of(' ');
    line = b == std::string::npos ? "" : line.substr(b, e - b + 1);
  }
  const std::string date = want[16];
  if (date.size() >= 8)
    want[16] = date.substr(0, 2) + "-" + date.substr(3, 2) + "-" + date.substr(date.size() - 2);
  want[18] = got[18];
  for (size_t i = 0; i < 52; ++i) EXPECT_EQ(got[i], want[i]) << "DOOR.SYS line " << i + 1;
}

void SettleLockRace(std::vector<std::unique_ptr<DoorSession>>& nodes, int polls, double last_wait_s,
                    double exit_s, LockRaceOutcome& outcome) {
  for (auto& node : nodes) {
    Terminal& caller = node->caller();
    // Either the notice comes or the door ends with the lock taken.
    bool notice = false;
    // The short polls stop as soon as the door has ended, so a door that took the lock and exited
    // costs no further polling.
    for (int i = 0; i < polls && !notice && node->door().Running(); ++i)
      notice = caller.WaitFor("IN USE BY ANOTHER NODE", 0.1);
    // This last wait runs even after the door has ended, so a notice that arrived just before exit
    // still counts as refused.
    if (notice || caller.WaitFor("IN USE BY ANOTHER NODE", last_wait_s)) {
      ++outcome.refused;
      ASSERT_TRUE(caller.ReadUntil(") to Continue "));
      caller.Type("\r");
      ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
      caller.Type("Q");
      EXPECT_EQ(node->WaitExit(exit_s).code, 254);
    } else {
      ++outcome.granted;
      EXPECT_EQ(node->WaitExit(exit_s).code, 255);
    }
  }
}

}  // namespace splbay::e2e
