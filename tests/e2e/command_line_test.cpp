// What the door answers on its own command line before any session: the usage text and the
// version, on standard output, ending at once.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

// Standard output and exit code of the door run with `args` (and no drop file anywhere near).
std::pair<std::string, int> RunDoor(const std::string& args) {
  std::string command = "cd /tmp && " + DoorBinary() + " " + args + " </dev/null 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  int status = pclose(p);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(CommandLine, HelpAndABareCallListEverySwitch) {
  for (const char* args : {"--help", "", "SPLBAY.DOR --help"}) {
    auto [out, code] = RunDoor(args);
    EXPECT_EQ(code, 0) << args;
    for (const char* item : {"Usage: splbay", "CONFIG", "FD", "LOCAL", "/LOCAL", "/n", "*n",
                             "%IRQ%", "-H n", "-D path", "-C charset", "SPLBAY_CALLER_CHARSET",
                             "--help", "--version", "--keys", "DOOR32.SYS"})
      EXPECT_NE(out.find(item), std::string::npos) << "'" << args << "' lacks " << item << ":\n"
                                                   << out;
  }
}

// The sysop's key table, without a session, wherever the switch stands.
TEST(CommandLine, KeysPrintsTheSysopKeysAndTheirSequences) {
  for (const char* args : {"--keys", "SPLBAY.DOR --keys"}) {
    auto [out, code] = RunDoor(args);
    EXPECT_EQ(code, 0) << args;
    for (const char* item :
         {"\nF3 - Printer\n", "ESC O R (SS3), ESC [ 13 ~ (CSI ~), ESC [ [ C (Linux console)",
          "\nF9 - Local display\n  Sent as    ESC [ 20 ~ (CSI ~)\n", "\nAlt-X - ",
          "ESC x (ESC-letter)", "\nEsc - End chat\n  Sent as    ESC (ESC alone)\n"})
      EXPECT_NE(out.find(item), std::string::npos) << args << " lacks " << item << ":\n" << out;
  }
}

TEST(CommandLine, VersionIsOneLine) {
  auto [out, code] = RunDoor("--version");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "splbay (Spool Bay) 4.3-CMS\n");
}

}  // namespace
}  // namespace splbay::e2e
