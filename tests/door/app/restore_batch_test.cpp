// RESTORE.BAT in both forms: the DOS bytes a DOS board has always had, and the shell form whose
// words reach the tape command intact when /bin/sh runs it.
#include "door/app/restore_batch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "door/app/app_state.h"
#include "door/app/door_settings.h"
#include "door/app/reset_state.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/session/configuration.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scratch_folder.h"

namespace splbay {
namespace {

// Builds the shared request. The third batch line, "REM replaced", is the one the expected texts
// below swap for the TAPE RESTORE command. The other lines come back byte for byte, including the
// spaces around " REM two " and the empty last line. tape_path, restore_dir and volume_text become
// the three words after RESTORE, and volume_text is prefixed with /V=.
RestoreBatchRequest Request() {
  RestoreBatchRequest r;
  r.batch_lines = {"@ECHO OFF", " REM two ", "REM replaced", "DEL LOCKED", "CALL BBS.BAT", ""};
  r.tape_path = "\\UTIL\\LIST.COM";
  r.restore_dir = "C:\\RESTORE\\";
  r.volume_text = "7";
  r.port_digit = "2";
  return r;
}

// In the DOS form every line ends in CR LF. With redirect_to_port set, the command gains " > COM"
// plus port_digit and a trailing space. "*.*" stays unquoted because nothing in it needs quoting.
TEST(RestoreBatchText, DosFormKeepsTheBatchBytes) {
  RestoreBatchRequest r = Request();
  EXPECT_EQ(RestoreBatchText(r),
            "@ECHO OFF\r\n REM two \r\nTAPE RESTORE \\UTIL\\LIST.COM C:\\RESTORE\\ /V=7\r\n"
            "DEL LOCKED\r\nCALL BBS.BAT\r\n\r\n");
  r.redirect_to_port = true;
  r.tape_path = "*.*";
  EXPECT_EQ(RestoreBatchText(r),
            "@ECHO OFF\r\n REM two \r\nTAPE RESTORE *.* C:\\RESTORE\\ /V=7 > COM2 \r\n"
            "DEL LOCKED\r\nCALL BBS.BAT\r\n\r\n");
}

// What cmd.exe would act on goes in double quotes; what it acts on even there is refused.
TEST(DosBatchWord, PlainQuotedOrRefused) {
  // written is what DosBatchWord must return: the word itself, the word in double quotes, or
  // std::nullopt for a refusal. Per the cases, & ^ | < > ( ) and space cause quoting. %, !, a
  // double quote, control bytes, NUL, 0x1A and 0x7F cause refusal. Bytes above 0x7F and the empty
  // word pass unchanged.
  struct Case {
    std::string word;
    std::optional<std::string> written;
  } cases[] = {
      {"\\UTIL\\LIST.COM", "\\UTIL\\LIST.COM"},
      {"C:\\RESTORE\\", "C:\\RESTORE\\"},
      {"*.*", "*.*"},
      {"/V=7", "/V=7"},
      {"\\A-B_C\\$X~1.{}@#'", "\\A-B_C\\$X~1.{}@#'"},
      {"", ""},
      {"\\A&CALC.TXT", "\"\\A&CALC.TXT\""},
      {"\\UP&LOAD\\X.TXT", "\"\\UP&LOAD\\X.TXT\""},
      {"A^B", "\"A^B\""},
      {"A|B", "\"A|B\""},
      {"A<B", "\"A<B\""},
      {"A>B", "\"A>B\""},
      {"(A)", "\"(A)\""},
      {"C:\\MY FILES\\", "\"C:\\MY FILES\\\""},
      {"\x82\xe1.TXT", "\x82\xe1.TXT"},
      {"100%.TXT", std::nullopt},
      {"%PATH%", std::nullopt},
      {"BANG!.TXT", std::nullopt},
      {"A\"B", std::nullopt},
      {"A\rB", std::nullopt},
      {"A\nB", std::nullopt},
      {"A\tB", std::nullopt},
      {std::string("A\0B", 3), std::nullopt},
      {"A\x1a", std::nullopt},
      {"A\x7f", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DosBatchWord(c.word), c.written) << c.word;
}

// Quoting is per word: tape_path and restore_dir each get their own pair of double quotes while
// /V=7 stays bare. UnwritableBatchText returns "" because quoting is enough here.
TEST(RestoreBatchText, DosFormQuotesEachWordThatNeedsIt) {
  RestoreBatchRequest r = Request();
  r.tape_path = "\\UP&LOAD\\A&CALC.TXT";
  r.restore_dir = "C:\\DOWN LOAD\\";
  r.redirect_to_port = true;
  EXPECT_EQ(RestoreBatchText(r),
            "@ECHO OFF\r\n REM two \r\n"
            "TAPE RESTORE \"\\UP&LOAD\\A&CALC.TXT\" \"C:\\DOWN LOAD\\\" /V=7 > COM2 \r\n"
            "DEL LOCKED\r\nCALL BBS.BAT\r\n\r\n");
  EXPECT_EQ(UnwritableBatchText(r), "");
  // volume_text falls under the same rule, so "7&X" quotes the whole "/V=7&X" word, flag included,
  // before the port redirection.
  r.volume_text = "7&X";
  EXPECT_NE(RestoreBatchText(r).find(" \"/V=7&X\" > COM2 "), std::string::npos);
}

// A word that cannot be quoted yields a message from UnwritableBatchText that names the word and
// the reason. RestoreBatchText throws DoorError rather than write the batch.
TEST(RestoreBatchText, DosFormRefusesWhatCannotBeQuoted) {
  RestoreBatchRequest r = Request();
  r.tape_path = "\\100%.TXT";
  EXPECT_EQ(UnwritableBatchText(r),
            "RESTORE.BAT: \\100%.TXT cannot be written for cmd.exe (it holds %, !, a double quote "
            "or a control byte)");
  EXPECT_THROW(RestoreBatchText(r), DoorError);
  // CR and LF inside the word appear in the message as \x0D and \x0A. rfind with position 0 tests
  // that the message starts with that prefix.
  r.tape_path = "\\A\r\nDEL *.*";
  EXPECT_EQ(UnwritableBatchText(r).rfind("RESTORE.BAT: \\A\\x0D\\x0ADEL *.* cannot", 0), 0u)
      << UnwritableBatchText(r);
  r.tape_path = "\\UTIL\\LIST.COM";
  // restore_dir is checked as well, not only tape_path.
  r.restore_dir = "%TEMP%\\";
  EXPECT_NE(UnwritableBatchText(r), "");
  // The shell form quotes every word for /bin/sh itself.
  r.shell_form = true;
  EXPECT_EQ(UnwritableBatchText(r), "");
}

// In the shell form lines end in LF alone, and tape_path and restore_dir are wrapped in single
// quotes. A plain "/V=7" stays bare.
TEST(RestoreBatchText, ShellFormEndsLinesInLfAndQuotes) {
  RestoreBatchRequest r = Request();
  r.shell_form = true;
  EXPECT_EQ(RestoreBatchText(r),
            "@ECHO OFF\n REM two \nTAPE RESTORE '\\UTIL\\LIST.COM' 'C:\\RESTORE\\' /V=7\n"
            "DEL LOCKED\nCALL BBS.BAT\n\n");
  // With a serial device, both standard output and standard error go to the quoted device path.
  r.redirect_to_port = true;
  r.serial_device = "/dev/ttyS1";
  EXPECT_NE(RestoreBatchText(r).find("/V=7 >'/dev/ttyS1' 2>&1\n"), std::string::npos);
  // caller_on_fd replaces the device with a pipe into TAPE RELAY. Before caller_descriptor is set,
  // the expected descriptor is 1.
  r.caller_on_fd = true;
  EXPECT_NE(RestoreBatchText(r).find("/V=7 2>&1 | TAPE RELAY 1\n"), std::string::npos);
  // The relay takes the descriptor number, and TELNET is appended when caller_telnet is set.
  r.caller_descriptor = 12;
  r.caller_telnet = true;
  EXPECT_NE(RestoreBatchText(r).find("/V=7 2>&1 | TAPE RELAY 12 TELNET\n"), std::string::npos);
}

// Reads the whole file in binary mode so CR bytes survive for comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the shell form with a TAPE that prints each word it gets between < and >.
std::string RunShellForm(RestoreBatchRequest r, const std::string& dir) {
  r.shell_form = true;
  r.batch_lines[0] = "TAPE() { for w in \"$@\"; do printf '<%s>' \"$w\"; done; echo; }";
  r.batch_lines[1] = "cd " + ShellQuoted(dir);
  r.batch_lines[3] = "rm -f LOCKED";
  r.batch_lines[4] = ": BBS";
  const std::string batch = dir + "/RESTORE.BAT";
  std::ofstream(batch, std::ios::binary) << RestoreBatchText(r);
  const std::string out = dir + "/stdout";
  // The batch's output and errors both go to the stdout file. A nonzero status from std::system
  // fails the check and prints that file.
  std::string command = "/bin/sh " + ShellQuoted(batch) + " >" + ShellQuoted(out) + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(out);
  return ReadFile(out);
}

// Each test gets a real scratch directory, because the shell form is run by /bin/sh, not by the
// fake file system.
class ShellFormRun : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch_{"restore_batch"};
  std::string dir_ = scratch_.str();
};

TEST_F(ShellFormRun, EveryCharacterReachesTheTapeCommandAsOneWord) {
  struct Case {
    std::string tape_path, restore_dir, volume;
  };
  // The cases hold single and double quotes, $, backquotes, semicolons, doubled spaces, an empty
  // restore_dir and a volume with ";echo hi". Each must arrive as exactly one argument, unchanged;
  // an empty restore_dir shows up as "<>".
  const Case cases[] = {
      {"\\UTIL\\LIST.COM", "/srv/restore/", "7"},
      {"*.*", "/srv/my restore/", "12"},
      {"\\IT'S\\A$B`C`\\\"Q\".TXT", "/tmp/a'b;rm -rf x/", "3"},
      {"\\SP  ACE\\X", "", "7;echo hi"},
  };
  for (const Case& c : cases) {
    RestoreBatchRequest r = Request();
    r.tape_path = c.tape_path;
    r.restore_dir = c.restore_dir;
    r.volume_text = c.volume;
    EXPECT_EQ(RunShellForm(r, dir_),
              "<RESTORE><" + c.tape_path + "><" + c.restore_dir + "></V=" + c.volume + ">\n")
        << c.tape_path;
  }
}

// The device name holds a space. The batch's own output stays empty because the TAPE line's output
// and errors went into the device file.
TEST_F(ShellFormRun, PortRedirectionSendsOutputAndErrorsToTheSerialDevice) {
  RestoreBatchRequest r = Request();
  r.redirect_to_port = true;
  r.serial_device = dir_ + "/tty S1";
  const std::string out = RunShellForm(r, dir_);
  EXPECT_EQ(out, "");
  EXPECT_EQ(ReadFile(dir_ + "/tty S1"), "<RESTORE><\\UTIL\\LIST.COM><C:\\RESTORE\\></V=7>\n");
}

// True only when lines end in LF with no CR LF anywhere. A single CR LF, or no line end at all,
// gives false.
TEST(EndsLinesWithLfAlone, TellsLinuxFromDosConfiguration) {
  EXPECT_TRUE(EndsLinesWithLfAlone("a\nb\n"));
  EXPECT_FALSE(EndsLinesWithLfAlone("a\r\nb\r\n"));
  EXPECT_FALSE(EndsLinesWithLfAlone("a\r\nb\n"));  // one DOS line end: the file came from DOS
  EXPECT_FALSE(EndsLinesWithLfAlone("no line end"));
}

class RestoreBatchFromState : public testing::DoorTest {};

// port_digit "2" gives /dev/ttyS1, one below the COM number, unless SPLBAY_COM2 names a device.
// fossil_mode 1 switches to caller_on_fd and clears serial_device.
TEST_F(RestoreBatchFromState, SerialDeviceFollowsTheDoorsPortRule) {
  g_app.settings.shell_batch = true;
  g_app.settings.redirect_to_port = "Y";
  g_app.port_digit = "2";
  EXPECT_EQ(CurrentRestoreBatch().serial_device, "/dev/ttyS1");
  processes.env["SPLBAY_COM2"] = "/dev/ttyUSB0";
  EXPECT_EQ(CurrentRestoreBatch().serial_device, "/dev/ttyUSB0");
  g_line.fossil_mode = 1;
  EXPECT_TRUE(CurrentRestoreBatch().caller_on_fd);
  EXPECT_EQ(CurrentRestoreBatch().serial_device, "");
}

// Every channel the BBS hands over (FD mode, an inherited socket, an inherited handle) has no
// serial device: the tape output goes through the relay to the channel's own descriptor, never to
// a COM port's device.
TEST_F(RestoreBatchFromState, EveryChannelSendsTheTapeOutputToTheBatchsOutput) {
  // channel says whether the line was handed over. If so, the text must name no /dev/ttyS0 and
  // must pipe into TAPE RELAY.
  struct Case {
    const char* name;
    int16_t fossil_mode;
    int handle;
    int16_t comm_type;
    bool channel;
  };
  const Case cases[] = {{"serial port", 0, -1, -1, false},
                        {"FD mode", 1, -1, -1, true},
                        {"-H socket", 0, 5, -1, true},
                        {"DOOR32.SYS socket", 0, 7, kCommTypeTelnet, true},
                        {"DOOR32.SYS serial handle", 0, 9, kCommTypeSerial, true}};
  for (const Case& c : cases) {
    g_app.settings.shell_batch = true;
    g_app.settings.redirect_to_port = "Y";
    g_app.port_digit = "1";
    g_app.tape_path = "\\A.TXT";
    g_app.volume_text = "3";
    g_line.fossil_mode = c.fossil_mode;
    g_line.handle = c.handle;
    g_line.comm_type = c.comm_type;
    const std::string text = RestoreBatchText(CurrentRestoreBatch());
    EXPECT_EQ(text.find("/dev/ttyS0") == std::string::npos, c.channel) << c.name << "\n" << text;
    // The expected relay descriptor is 1 in FD mode and the handle otherwise. For the plain serial
    // case that gives "RELAY -1", which must not appear.
    const std::string relay =
        "/V=3 2>&1 | TAPE RELAY " + std::to_string(c.fossil_mode == 1 ? 1 : c.handle) + "\n";
    EXPECT_EQ(text.find(relay) != std::string::npos, c.channel) << c.name << "\n" << text;
  }
}

// On Windows a line the BBS handed over has no COM name the batch could write to: only a port
// the door opened by number gets the tape's output. Linux keeps "> COMn" in the DOS form.
TEST_F(RestoreBatchFromState, WindowsSendsTheTapeOutputOnlyToAPortTheDoorOpened) {
  // redirected says whether " > COM1 " must follow the command in the DOS form.
  struct Case {
    const char* name;
    PathStyle style;
    int16_t fossil_mode;
    int handle;
    bool redirected;
  };
  const Case cases[] = {{"Windows, COM1 opened by the door", PathStyle::kWindows, 0, -1, true},
                        {"Windows, DOOR32.SYS socket", PathStyle::kWindows, 0, 7, false},
                        {"Windows, FD mode", PathStyle::kWindows, 1, -1, false},
                        {"Linux, DOOR32.SYS socket", PathStyle::kPosix, 0, 7, true}};
  for (const Case& c : cases) {
    // files.style picks which platform's rule CurrentRestoreBatch follows. shell_batch is false,
    // so the DOS form is tested on both platforms.
    files.style = c.style;
    g_app.settings.shell_batch = false;
    g_app.settings.redirect_to_port = "Y";
    g_app.port_digit = "1";
    g_app.tape_path = "\\A.TXT";
    g_app.settings.restore_dir = "C:\\RESTORE\\";
    g_app.volume_text = "3";
    g_line.fossil_mode = c.fossil_mode;
    g_line.handle = c.handle;
    const std::string text = RestoreBatchText(CurrentRestoreBatch());
    const std::string command = "TAPE RESTORE \\A.TXT C:\\RESTORE\\ /V=3";
    EXPECT_NE(text.find(command + (c.redirected ? " > COM1 \r\n" : "\r\n")), std::string::npos)
        << c.name << "\n"
        << text;
  }
}

TEST_F(RestoreBatchFromState, LocalConfigLineEndsChooseTheForm) {
  for (const char* end : {"\n", "\r\n"}) {
    std::string cfg;
    // Lines 6 and 11 hold what the door can use (a restore mode, a volume number).
    for (int n = 1; n <= 18; ++n)
      cfg += (n == 6 ? "F" : n == 11 ? "10" : "line " + std::to_string(n)) + end;
    files.files["SPLBAY.CFG"] = cfg;
    g_app.settings.shell_batch = false;
    g_app.settings = ReadLocalConfig();
    EXPECT_EQ(g_app.settings.shell_batch, std::string(end) == "\n");
    EXPECT_EQ(g_app.settings.batch_lines[0], "line 13");
  }
}

}  // namespace
}  // namespace splbay
