/*
 * Checks that ParseCommandLine reads a whole command line once into a CommandLine holding the host
 * switches (FD, -S), the configuration path, the socket-server values and the first refused value.
 * Switches are matched in either case ("fd", "-s"). The refusals tried all carry
 * kErrIllegalFunctionCall at kLocStartDoor, with a detail that names the switch and the value it
 * refused.
 */
#include "door/session/command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "door/platform/error_codes.h"

namespace splbay {
namespace {

// What main takes from the command line for the host (FD, -S) comes from the same reading as
// what the session takes, refused values included.
TEST(CommandLine, HostSwitchesAndTheFirstRefusalComeFromOneReading) {
  // Reading goes on past a refusal. In "door.cfg -H x -S 0 FD", -S and FD are still set, yet only
  // the refusal for -H is kept.
  struct Case {
    const char* text;
    bool fd;
    bool socket_server;
    const char* config_path;
    const char* refusal;  // nullptr: none
  } cases[] = {
      {"  door.cfg FD", true, false, "door.cfg", nullptr},
      {"door.cfg fd -S 4000", true, true, "door.cfg", nullptr},
      {"-D /srv/fd door.cfg", false, false, "door.cfg", nullptr},
      {"door.cfg -s", false, true, "door.cfg", "-S needs PORT or HOST:PORT (a port 1-65535): "},
      {"door.cfg -H x -S 0 FD", true, true, "door.cfg", "-H needs a descriptor number: x"},
      {"-R 0 -C latin1 door.cfg", false, false, "door.cfg", "-R needs a number from 1 to 999: 0"},
      {"LOCAL /5", false, false, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CommandLine line = ParseCommandLine(c.text);
    EXPECT_EQ(line.fd, c.fd);
    EXPECT_EQ(line.socket_server, c.socket_server);
    EXPECT_EQ(line.config_path, c.config_path);
    // ASSERT rather than EXPECT: the block below dereferences refusal, which must not run when it
    // is absent.
    ASSERT_EQ(line.refusal.has_value(), c.refusal != nullptr);
    if (c.refusal) {
      EXPECT_EQ(line.refusal->number, kErrIllegalFunctionCall);
      EXPECT_EQ(line.refusal->location, kLocStartDoor);
      EXPECT_EQ(line.refusal->detail, c.refusal);
    }
  }
}

TEST(CommandLine, SocketServerValuesAndTheTextAsGiven) {
  // The leading blanks are dropped from text, and the bracketed host splits into "::1" and port
  // 2323.
  const CommandLine line = ParseCommandLine("  door.cfg -S [::1]:2323 -R 50 -H 7 -C utf-8");
  EXPECT_EQ(line.text, "door.cfg -S [::1]:2323 -R 50 -H 7 -C utf-8");
  EXPECT_EQ(line.connect_host, "::1");
  EXPECT_EQ(line.connect_port, 2323);
  EXPECT_EQ(line.screen_rows, 50);
  EXPECT_EQ(line.handle, 7);
  EXPECT_EQ(line.handle_origin, "-H 7");
  EXPECT_EQ(line.caller_charset, "utf-8");
  EXPECT_FALSE(line.refusal.has_value());
}

}  // namespace
}  // namespace splbay
