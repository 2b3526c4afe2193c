// A BBS node the way today's BBS packages host a native door: it listens on 127.0.0.1, accepts
// the caller's TCP connection, writes the drop file naming the accepted descriptor and starts
// build/splbay with that descriptor inherited. The callers: Debian's telnet client in a
// pseudo-terminal, or a bare TCP connection for exact bytes.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {

// DOOR32.SYS: comm type, handle, then the caller "Jane Doe" (alias "Jd") on node 3 with 45
// minutes, level 20 and the given emulation (0 ASCII, 1 ANSI).
std::string Door32Sys(int comm_type, int handle, int emulation = 0);

// The files of a node whose configuration names `drop_file`: SPLBAY.DOR, TAPELIST.LST and the
// menu screens Main and MainG, whose menu line holds a 0xFF byte.
std::map<std::string, std::string> NodeFiles(const std::string& drop_file);
// The menu line of those screens as it goes out (0xFF as one byte).
std::string MenuLine();

class BbsNode {
 public:
  BbsNode();
  ~BbsNode();
  BbsNode(const BbsNode&) = delete;
  BbsNode& operator=(const BbsNode&) = delete;

  int port() const { return port_; }
  ScratchDir& dir() { return dir_; }
  // Waits for a caller to connect; the accepted descriptor (kept by the node), -1 on time-out.
  int Accept(double timeout_s = 10);
  // Starts the door in the node's folder with `args`, the descriptor `inherit` kept open under
  // its own number (-1: none) and the sysop's console on a pty. The node's own copy of the
  // caller's descriptor is closed then, so only the door holds the connection.
  void StartDoor(const std::vector<std::string>& args, int inherit);
  // Starts the door with the caller's connection `fd` as its standard input and output (FD mode
  // as a BBS package does it) and the sysop's console as its controlling terminal.
  void StartDoorOnStdio(const std::vector<std::string>& args, int fd);
  DoorProcess& door() { return door_; }
  Terminal& console() { return *console_; }
  ExitResult WaitExit(double timeout_s = 10);
  std::string Stderr() const;
  // What the node starts instead of splbay (the door script), and more "NAME=value" entries.
  std::string program;
  std::vector<std::string> env;
  // Standard output on this descriptor (the BBS's log file) instead of the console's pty.
  int stdout_fd = -1;

 private:
  void Start(const std::vector<std::string>& args, int inherit, int stdio);

  ScratchDir dir_;
  int listener_ = -1;
  int port_ = 0;
  int accepted_ = -1;
  Pty console_pty_;
  std::unique_ptr<Terminal> console_;
  DoorProcess door_;
};

// Debian's telnet client (/usr/bin/telnet) connected to the node, in its own pseudo-terminal of
// `rows` by 80 (the window size it reports when asked); `screen()` is what it shows, answering the
// door's ANSI probe as a terminal would.
class TelnetClient {
 public:
  explicit TelnetClient(int port, int rows = 25);
  ~TelnetClient();
  TelnetClient(const TelnetClient&) = delete;
  TelnetClient& operator=(const TelnetClient&) = delete;

  static bool Available();
  Terminal& screen() { return *terminal_; }
  // Ends the client at once (its connection closes with it).
  void Kill();
  // The client's screen as a terminal emulator renders it.
  void Render(VtScreen& vt) const;

 private:
  pid_t pid_ = -1;
  Pty pty_;
  std::unique_ptr<Terminal> terminal_;
};

// A plain TCP connection to the node: the bytes exactly as the door sends them.
std::unique_ptr<Terminal> ConnectRaw(int port);

}  // namespace splbay::e2e
