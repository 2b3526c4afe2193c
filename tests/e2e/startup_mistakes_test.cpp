// Start-up and configuration mistakes as the sysop meets them: each is named, with the file, the
// configuration line and what the door expected, on standard error and in SPLBAY.ERR; values the
// old door took silently are named as warnings and the session goes on.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

std::string ReadSourceFile(const std::string& name) {
  std::ifstream in(std::string(SPLBAY_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(StartupMistakes, EachFatalMistakeIsNamedOnStandardErrorAndInTheErrorLog) {
  struct Case {
    const char* what;
    void (*change)(SessionSetup&, DoorConfig&);
    std::vector<std::string> args;
    std::string record;              // the SPLBAY.ERR record's number and location
    std::vector<std::string> named;  // on standard error and after the SPLBAY.ERR record alike
  };
  const std::vector<Case> cases = {
      {"missing drop file",
       [](SessionSetup&, DoorConfig& c) { c.drop_file = "NODE7/DOOR.SYS"; },
       {"SPLBAY.DOR"},
       "ERROR #  53  in Line 30 ",
       {"drop file NODE7/DOOR.SYS (/", "/NODE7/DOOR.SYS) cannot be opened",
        "line 1 of the configuration"}},
      {"drop file the door does not read",
       [](SessionSetup&, DoorConfig& c) { c.drop_file = "CALLER.TXT"; },
       {"SPLBAY.DOR"},
       "ERROR #  64  in Line 10 ",
       {"CALLER.TXT (line 1 of SPLBAY.DOR): not a drop file", "DOOR32.SYS, DOOR.SYS"}},
      {"drop file named by -D the door does not read",
       [](SessionSetup&, DoorConfig&) {},
       {"SPLBAY.DOR", "-D", "NODE1.TXT"},
       "ERROR #  64  in Line 10 ",
       {"NODE1.TXT (-D on the command line): not a drop file"}},
      {"restore mode neither F nor V",
       [](SessionSetup&, DoorConfig& c) { c.restore_mode = "X"; },
       {"SPLBAY.DOR"},
       "ERROR #  5  in Line 100 ",
       {"SPLBAY.DOR line 6: \"X\" where the door expects F (callers restore single files) or V"}},
      {"highest volume not a number",
       [](SessionSetup&, DoorConfig& c) { c.highest_volume = "all"; },
       {"SPLBAY.DOR"},
       "ERROR #  5  in Line 100 ",
       {"SPLBAY.DOR line 11: \"all\" where the door expects the highest volume number"}},
      {"configuration file missing",
       [](SessionSetup& s, DoorConfig&) { s.files.erase("SPLBAY.DOR"); },
       {"SPLBAY.DOR"},
       "ERROR #  53  in Line 10 ",
       {"configuration file SPLBAY.DOR (/", "/SPLBAY.DOR): No such file or directory"}},
      {"configuration too short",
       [](SessionSetup&, DoorConfig& c) { c.batch_lines.resize(2); },
       {"SPLBAY.DOR"},
       "ERROR #  62  in Line 100 ",
       {"SPLBAY.DOR: line 15 missing"}},
  };
  for (const Case& c : cases) {
    SessionSetup setup = DoorSysSetup();
    DoorConfig config;
    setup.files["SPLBAY.DOR"] = config.Text();
    c.change(setup, config);
    if (setup.files.count("SPLBAY.DOR")) setup.files["SPLBAY.DOR"] = config.Text();
    setup.args = c.args;
    DoorSession s(setup);
    ExitResult end = s.WaitExit(15);
    EXPECT_TRUE(end.exited && end.code == 2) << c.what << ": ended " << end.code;
    const std::string err = s.Stderr();
    ASSERT_TRUE(s.dir().Exists("SPLBAY.ERR")) << c.what << "; stderr: " << err;
    const std::string log = s.dir().Read("SPLBAY.ERR");
    EXPECT_TRUE(Holds(log, c.record)) << c.what << ": " << Escaped(log);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what << ": " << Escaped(log);
    for (const std::string& part : c.named) {
      EXPECT_TRUE(Holds(err, part)) << c.what << ": stderr lacks " << part << ":\n" << err;
      EXPECT_TRUE(Holds(log, part)) << c.what << ": SPLBAY.ERR lacks " << part << ":\n" << log;
    }
  }
}

// What a board's stored configuration may rely on is kept, and named; so is a restore folder
// that is not there, which the caller only hears of as a full disk.
TEST(StartupMistakes, ValuesTheDoorStillTakesAreWarningsAndTheSessionGoesOn) {
  struct Case {
    const char* what;
    void (*change)(DoorConfig&);
    std::string warning;
  } cases[] = {
      {"empty restore mode", [](DoorConfig& c) { c.restore_mode = ""; },
       "splbay: warning: SPLBAY.DOR line 6: \"\" where the door expects F (callers restore single "
       "files) or V (whole volumes); taken as F"},
      {"lower-case y for the allowance", [](DoorConfig& c) { c.user_bytes = "y"; },
       "splbay: warning: SPLBAY.DOR line 8: \"y\" where the door expects Y or N"},
      {"empty highest volume", [](DoorConfig& c) { c.highest_volume = ""; },
       "splbay: warning: SPLBAY.DOR line 11: \"\" where the door expects the highest volume number "
       "a caller may ask for, such as 25; taken as 0"},
      {"restore folder missing", [](DoorConfig& c) { c.restore_dir = "gone/restore/"; },
       "splbay: warning: SPLBAY.DOR line 9: the restore folder gone/restore/ (/"},
  };
  for (const Case& c : cases) {
    DoorConfig config;
    config.restore_dir = "./";
    c.change(config);
    DoorSession s(DoorSysSetup(StandardDoorSys(), config));
    ASSERT_TRUE(ReachMainMenu(s)) << c.what;
    s.caller().Type("Q");
    EXPECT_EQ(s.WaitExit(10).code, 254) << c.what;
    EXPECT_TRUE(Holds(s.Stderr(), c.warning)) << c.what << ":\n" << s.Stderr();
    EXPECT_FALSE(s.dir().Exists("SPLBAY.ERR")) << c.what << ": " << s.dir().Read("SPLBAY.ERR");
  }
}

// A restore refused because line 9's folder is missing: the caller is told to tell the sysop,
// and SPLBAY.ERR tells the sysop what is wrong.
TEST(StartupMistakes, ARestoreRefusedForAMissingFolderIsRecordedWithItsLine) {
  DoorConfig config;
  config.restore_dir = "gone/";
  DoorSession s(DoorSysSetup(StandardDoorSys(), config));
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Type("R");
  ASSERT_TRUE(s.caller().ReadUntil("Restore or "));
  s.caller().Type("README.TXT\r");
  ASSERT_TRUE(s.caller().ReadUntil("Please Tell The Sysop"));
  const std::string log = s.dir().Read("SPLBAY.ERR");
  EXPECT_TRUE(Holds(log, "ERROR #  76  in Line 100 ")) << Escaped(log);
  EXPECT_TRUE(Holds(log, "SPLBAY.DOR line 9: the restore folder gone/ (/")) << Escaped(log);
}

// The sample configurations as shipped: a DOOR32.SYS session opens without the sysop's
// allowance notice, whose three seconds the caller would spend looking at a blank screen.
TEST(StartupMistakes, TheShippedSampleNeedsNoAllowanceNoticeWithDoor32Sys) {
  std::string sample = ReadSourceFile("sample/library/SPLBAY.DOR");
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t nl; (nl = sample.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(sample.substr(at, nl - at));
  ASSERT_GE(lines.size(), 18u);
  lines[0] = "DOOR32.SYS";
  lines[8] = "./";  // the restore folder is the door's own folder here
  lines[9] = "";
  std::string config;
  for (const std::string& l : lines) config += l + "\n";
  SessionSetup setup = DoorSysSetup();
  setup.files["SPLBAY.DOR"] = config;
  setup.files["DOOR32.SYS"] = ReadSourceFile("sample/dropfiles/DOOR32.SYS");
  setup.caller_line = false;
  DoorSession s(setup);
  ASSERT_TRUE(s.console().ReadUntil(" to Continue ", 8)) << Escaped(s.console().All());
  EXPECT_FALSE(Holds(s.console().All(), "User Bytes")) << Escaped(s.console().All());
  EXPECT_FALSE(Holds(s.Stderr(), "warning")) << s.Stderr();
}

}  // namespace
}  // namespace splbay::e2e
