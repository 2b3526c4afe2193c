// The door on a BBS's socket server (-S): the BBS listens, the door connects, and the connection
// carries the caller's bytes both ways as they are, with no Telnet. The test plays the BBS.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/e2e/bbs_launcher.h"
#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

// The BBS's server socket on 127.0.0.1 and the caller's side of the connection the door makes.
class SocketServer {
 public:
  SocketServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(listener_, 1), 0);
    EXPECT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    port_ = ntohs(addr.sin_port);
  }
  ~SocketServer() { close(listener_); }
  int port() const { return port_; }
  // The door's connection as the caller's terminal; null when it did not come.
  std::unique_ptr<Terminal> AcceptDoor(double timeout_s = 10) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout_s * 1000)) != 1) return nullptr;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<Terminal>(fd, fd, "caller");
  }

 private:
  int listener_ = -1;
  int port_ = 0;
};

// Starts the node's door on the BBS's terminal with -S PORT, a DOOR.SYS for the caller.
void StartDoorOnServerPort(BbsNode& node, int port, int rows) {
  for (const auto& [name, text] : NodeFiles("DOOR.SYS")) node.dir().Write(name, text);
  node.dir().Write("DOOR.SYS", JoinLines(StandardDoorSys()));
  node.StartDoor({"SPLBAY.DOR", "-S", std::to_string(port), "-W", "80", "-R", std::to_string(rows)},
                 -1);
}

std::unique_ptr<Terminal> StartOnServer(BbsNode& node, SocketServer& server, int rows = 24) {
  StartDoorOnServerPort(node, server.port(), rows);
  return server.AcceptDoor();
}

testing::AssertionResult ReachMenu(Terminal& caller) {
  if (auto r = caller.ReadUntil(") to Continue "); !r) return r;
  caller.Type("\r");
  return caller.ReadUntil("> Menu Command? ");
}

TEST(SocketServerMode, TitleMenuSearchAndRestoreRequestOnRawBytes) {
  BbsNode node;
  SocketServer server;
  std::unique_ptr<Terminal> caller = StartOnServer(node, server);
  ASSERT_TRUE(caller) << "the door did not connect: " << node.Stderr();
  ASSERT_TRUE(caller->ReadUntil(") to Continue "));
  EXPECT_EQ(caller->All().find('\xff'), std::string::npos)
      << "Telnet negotiation on a raw connection: " << Escaped(caller->All());
  caller->Type("\r");
  ASSERT_TRUE(caller->ReadUntil("> Menu Command? "));
  EXPECT_NE(caller->All().find(MenuLine()), std::string::npos) << "the menu's 0xFF as one byte";
  EXPECT_EQ(caller->All().find("\xff\xff"), std::string::npos) << "0xFF doubled";
  caller->Type("L");
  ASSERT_TRUE(caller->ReadUntil("to Quit) "));
  caller->Type("readme\r");
  ASSERT_TRUE(caller->ReadUntil("README.TXT"));
  ASSERT_TRUE(caller->ReadUntil("Restore) "));
  caller->Type("\r");
  ASSERT_TRUE(caller->ReadUntil("> Menu Command? "));
  caller->Type("R");
  ASSERT_TRUE(caller->ReadUntil(" to Quit ) > "));
  caller->Type("README.TXT\r");
  ASSERT_TRUE(caller->ReadUntil("(Y/N) >"));
  caller->Type("Y");
  ExitResult end = node.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 255);
  EXPECT_TRUE(node.dir().Exists("RESTORE.BAT"));
  EXPECT_TRUE(node.dir().Exists("LOCKED"));
  EXPECT_EQ(node.console().All(), "") << "a sysop's screen on the BBS's terminal";
}

// The height the BBS gives decides the scroll region as a Telnet client's report would.
TEST(SocketServerMode, GivenHeightAbove24GetsThe24RowRegion) {
  for (const int rows : {24, 40}) {
    BbsNode node;
    SocketServer server;
    std::unique_ptr<Terminal> caller = StartOnServer(node, server, rows);
    ASSERT_TRUE(caller) << "the door did not connect: " << node.Stderr();
    ASSERT_TRUE(ReachMenu(*caller));
    EXPECT_EQ(caller->All().find("\x1b[1;24r") != std::string::npos, rows > 24)
        << rows << " rows: " << Escaped(caller->All());
    caller->HangUp();
    node.door().WaitExit(5);
  }
}

TEST(SocketServerMode, ServersCloseIsAHangUpWithinAFifthOfASecond) {
  BbsNode node;
  SocketServer server;
  std::unique_ptr<Terminal> caller = StartOnServer(node, server);
  ASSERT_TRUE(caller) << "the door did not connect: " << node.Stderr();
  ASSERT_TRUE(ReachMenu(*caller));
  const auto start = std::chrono::steady_clock::now();
  caller->HangUp();
  ExitResult end = node.door().WaitExit(5);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ -S close ] hang-up to exit: %.3f s\n", took);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_LT(took, 0.2);
}

TEST(SocketServerMode, NoServerIsARunTimeErrorNamingIt) {
  BbsNode node;
  int port = 0;
  {
    SocketServer gone;  // a port nobody listens on once it is closed
    port = gone.port();
  }
  StartDoorOnServerPort(node, port, 24);
  ExitResult end = node.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 2);
  EXPECT_NE(node.Stderr().find("-S 127.0.0.1:" + std::to_string(port)), std::string::npos)
      << node.Stderr();
}

}  // namespace
}  // namespace splbay::e2e
