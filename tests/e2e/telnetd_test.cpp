// A board's telnetd (inetutils) runs the door in FD mode on a pty that is both the caller's line
// and the door's controlling terminal; the caller uses Debian's telnet client. /dev/tty is then
// the caller's own terminal, so the door has no sysop screen: the caller gets each screen once,
// and never the status rows or the sysop's scroll region.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/bbs_launcher.h"
#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

constexpr char kTelnetd[] = "/usr/sbin/telnetd";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Telnetd, TheDoorUnderABoardsTelnetdHasNoSysopScreen) {
  if (access(kTelnetd, X_OK) != 0 || !TelnetClient::Available())
    GTEST_SKIP() << "needs inetutils-telnetd and /usr/bin/telnet";
  ScratchDir dir;
  for (const auto& [name, text] : NodeFiles("DOOR.SYS")) dir.Write(name, text);
  dir.Write("DOOR.SYS", JoinLines(StandardDoorSys()));
  dir.Write("door.sh", "#!/bin/sh\ncd '" + dir.dir() + "' && exec '" + DoorBinary() +
                           "' SPLBAY.DOR FD 2>>'" + dir.StderrLog() + "'\n");
  chmod(dir.Path("door.sh").c_str(), 0755);

  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);

  TelnetClient client(ntohs(addr.sin_port));
  int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(connection, 0);
  close(listener);
  // What inetd does: the connection as standard input, output and error of telnetd.
  const std::string script = dir.Path("door.sh");
  pid_t telnetd = fork();
  ASSERT_GE(telnetd, 0);
  if (telnetd == 0) {
    dup2(connection, 0);
    dup2(connection, 1);
    dup2(connection, 2);
    close_range(3, ~0U, 0);
    execl(kTelnetd, "telnetd", "-h", "-E", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(connection);

  Terminal& screen = client.screen();
  ASSERT_TRUE(screen.ReadUntil(") to Continue "));
  screen.Type("\r");
  ASSERT_TRUE(screen.ReadUntil("> Menu Command? "));
  screen.Type("Q");
  ASSERT_TRUE(screen.ReadUntil("Thank you for using"));
  screen.Settle(0.5, 5);
  const std::string seen = screen.All();
  EXPECT_EQ(Count(seen, "Menu Command?"), 1u) << "every byte once: " << Escaped(seen);
  EXPECT_EQ(Count(seen, "Thank you for using"), 1u) << Escaped(seen);
  EXPECT_EQ(seen.find("HOME=Help"), std::string::npos) << "no status rows: " << Escaped(seen);
  EXPECT_EQ(seen.find("John Smith"), std::string::npos) << "no status rows: " << Escaped(seen);
  EXPECT_EQ(seen.find("\x1b[1;23r"), std::string::npos) << "no scroll region: " << Escaped(seen);

  int status = 0;
  for (int i = 0; i < 100 && waitpid(telnetd, &status, WNOHANG) == 0; ++i) usleep(50000);
  if (waitpid(telnetd, &status, WNOHANG) == 0) {
    kill(telnetd, SIGKILL);
    waitpid(telnetd, &status, 0);
    ADD_FAILURE() << "telnetd did not end with the door";
  }
  EXPECT_FALSE(dir.Exists("SPLBAY.ERR")) << dir.Read("SPLBAY.ERR");
}

}  // namespace
}  // namespace splbay::e2e
