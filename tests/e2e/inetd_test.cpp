// Started the way inetd and xinetd start a server: the caller's connection is standard input,
// output and error at once. A fatal error is for the sysop (SPLBAY.ERR and the system log) and
// must never reach the caller.
#include <sys/socket.h>
#include <unistd.h>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

TEST(Inetd, AFatalErrorNeverReachesTheCallerOnStandardError) {
  struct Case {
    const char* what;
    bool config_present;  // false: the error comes before the caller's line is even opened
    int error_number;
  } cases[] = {{"configuration ends at line 12", true, 62}, {"configuration missing", false, 53}};
  for (const Case& c : cases) {
    ScratchDir dir;
    DoorConfig config;
    std::string text = config.Text();
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(text, lines));
    lines.resize(12);  // line 13, the first RESTORE.BAT line, is missing
    if (c.config_present) dir.Write("SPLBAY.DOR", JoinLines(lines));
    dir.Write("DOOR.SYS", JoinLines(StandardDoorSys()));
    dir.Write("TAPELIST.LST", MinimalCatalogue());

    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    DoorProcess door;
    DoorProcess::Options o;
    o.args = {"SPLBAY.DOR", "FD"};
    o.cwd = dir.dir();
    o.env = {"PATH=/usr/bin:/bin"};
    o.stdin_fd = o.stdout_fd = o.stderr_fd = sv[1];
    door.Start(o);
    close(sv[1]);
    Terminal caller(sv[0], dup(sv[0]), "caller");
    ExitResult end = door.WaitExit(15);
    EXPECT_TRUE(end.exited) << c.what;
    caller.Settle(0.3, 3);
    const std::string seen = caller.All();
    EXPECT_EQ(seen.find("splbay"), std::string::npos) << c.what << ": " << Escaped(seen);
    EXPECT_EQ(seen.find("error"), std::string::npos) << c.what << ": " << Escaped(seen);
    EXPECT_EQ(seen.find("missing"), std::string::npos) << c.what << ": " << Escaped(seen);
    ASSERT_TRUE(dir.Exists("SPLBAY.ERR")) << c.what;
    EXPECT_NE(dir.Read("SPLBAY.ERR").find("ERROR #  " + std::to_string(c.error_number)),
              std::string::npos)
        << c.what << ": " << dir.Read("SPLBAY.ERR");
  }
}

}  // namespace
}  // namespace splbay::e2e
