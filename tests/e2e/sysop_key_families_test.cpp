// The sysop's keys as terminals send them: each family of sequences (CSI ~, SS3, the Linux
// console's ESC [ [, ESC with a letter) reaches its key's action on the sysop's screen and in the
// drop file written back, and the sequences of keys the door does not know change nothing.
#include <chrono>
#include <cstring>
#include <ostream>
#include <thread>

#include "tests/e2e/door_harness.h"
#include "tests/e2e/pcboard_files.h"

namespace splbay::e2e {
namespace {

struct FamilyCase {
  const char* name;
  const char* keys;  // what the sysop's terminal sends
  // What the key leaves in PCBOARD.SYS ...
  size_t offset;
  const char* written;
  // ... and shows on the sysop's screen.
  int row;
  int col;
  const char* shown;
};

// F3 turns the printer flag on (bytes 2-3; the key help comes up with "Print[Y]"); Alt-X and
// Alt-N set the sysop flag (byte 8; blinking in column 74 of the status line).
const FamilyCase kCases[] = {
    {"CsiTilde", "\x1b[13~", 2, "-1", 25, 3, "F3=Print[Y]"},
    {"Ss3", "\x1bOR", 2, "-1", 25, 3, "F3=Print[Y]"},
    {"LinuxConsole", "\x1b[[C", 2, "-1", 25, 3, "F3=Print[Y]"},
    {"EscLetter", "\x1bx", 8, "X", 24, 74, "X"},
    {"EscShiftedLetter", "\x1bN", 8, "N", 24, 74, "N"},
};

void PrintTo(const FamilyCase& c, std::ostream* out) {
  *out << c.name;
}

// F6, Ctrl-Right, F1 and Alt-Q, none of them a sysop key.
constexpr char kUnknownKeys[] = "\x1b[17~\x1b[1;5C\x1bOP\x1bq";

void Pause(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

class SysopKeyFamilies : public testing::TestWithParam<FamilyCase> {};

TEST_P(SysopKeyFamilies, ReachTheirKeysAction) {
  const FamilyCase& c = GetParam();
  PcboardFiles files = MakePcboardFiles(((MinuteOfDay() - 3) % 1440 + 1440) % 1440);
  DoorConfig config;
  config.drop_file = "PCBOARD.SYS";
  SessionSetup setup = DoorSysSetup(StandardDoorSys(), config);
  setup.files.erase("DOOR.SYS");
  setup.files["PCBOARD.SYS"] = files.pcboard_sys;
  setup.files["PCBOARD.DAT"] = files.pcboard_dat;
  setup.files["USERS"] = files.users;
  DoorSession s(setup);
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Settle(0.3);
  const std::string caller_before = s.caller().All();

  s.console().Type(kUnknownKeys);
  Pause(0.3);
  s.console().Type(c.keys);
  Pause(0.3);
  s.console().Settle(0.3);
  if (VtScreen::Available()) {
    VtScreen local(25, 80, true);
    local.Feed(s.console().All());
    EXPECT_EQ(local.Row(c.row).substr(c.col - 1, std::strlen(c.shown)), c.shown) << local.Dump();
  }
  s.caller().Settle(0.3);
  EXPECT_EQ(Escaped(s.caller().All()), Escaped(caller_before))
      << "the sysop's keys show the caller nothing";

  s.caller().Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 254);
  std::string sys = s.dir().Read("PCBOARD.SYS");
  ASSERT_EQ(sys.size(), 128u);
  std::string want = files.pcboard_sys;
  Put(want, 54, sys.substr(54, 2));  // minutes used and left follow the clock
  Put(want, 109, sys.substr(109, 2));
  Put(want, c.offset, c.written);
  EXPECT_EQ(Escaped(sys), Escaped(want)) << "the key's flag, and nothing else of the sysop's";
  EXPECT_EQ(Escaped(s.dir().Read("USERS")), Escaped(files.users)) << "the level stays";
}

INSTANTIATE_TEST_SUITE_P(Terminals, SysopKeyFamilies, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FamilyCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace splbay::e2e
