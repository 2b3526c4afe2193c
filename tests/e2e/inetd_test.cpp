// Started the way inetd and xinetd start a server: the caller's connection is standard input,
// output and error at once. A fatal error is for the sysop (SPLBAY.ERR and the system log) and
// must never reach the caller.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

// Whether a system logger listens on this machine: the door's diagnostics go there, or to
// SPLBAY.LOG when none does.
bool SyslogListening() {
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", "/dev/log");
    const bool listening = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    if (listening) return true;
  }
  return false;
}

TEST(Inetd, AFatalErrorNeverReachesTheCallerOnStandardError) {
  struct Case {
    const char* what;
    bool config_present;  // false: the error comes before the caller's line is even opened
    int error_number;
    const char* named;  // what the diagnostic names
  } cases[] = {{"configuration ends at line 12", true, 62, "SPLBAY.DOR: line 13 missing"},
               {"configuration missing", false, 53, "configuration file SPLBAY.DOR ("}};
  const bool syslog = SyslogListening();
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
    // Without a system logger the sysop still has the diagnostic: SPLBAY.LOG beside SPLBAY.ERR.
    if (syslog) {
      EXPECT_FALSE(dir.Exists("SPLBAY.LOG")) << c.what << ": " << dir.Read("SPLBAY.LOG");
    } else {
      ASSERT_TRUE(dir.Exists("SPLBAY.LOG")) << c.what;
      const std::string log = dir.Read("SPLBAY.LOG");
      EXPECT_NE(log.find("splbay: error " + std::to_string(c.error_number)), std::string::npos)
          << c.what << ": " << log;
      EXPECT_NE(log.find(c.named), std::string::npos) << c.what << ": " << log;
    }
  }
}

}  // namespace
}  // namespace splbay::e2e
