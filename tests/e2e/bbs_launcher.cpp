/*
 * Simulates a BBS node hosting the door for end-to-end tests: a loopback listener takes the
 * caller's TCP connection, and Start launches the door process with that descriptor inherited or
 * as its standard input and output, plus a pty as the sysop's console. Accept must run before
 * StartDoor, which then closes the node's copy of the connection. TelnetClient runs the system
 * telnet program in its own pty, and ConnectRaw opens a plain socket whose bytes are read
 * unchanged. The node's destructor kills a still-running door, prints its stderr and fails the
 * test on sanitizer reports.
 */
#include "tests/e2e/bbs_launcher.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace splbay::e2e {

// Eleven lines in DOOR32.SYS order; only the comm type, the handle and the emulation vary between
// tests.
std::string Door32Sys(int comm_type, int handle, int emulation) {
  return JoinLines({std::to_string(comm_type), std::to_string(handle), "38400",
                    "Tape Vault BBS 2.0", "17", "Jane Doe", "Jd", "20", "45",
                    std::to_string(emulation), "3"});
}

std::string MenuLine() {
  return "(F)ind (L)ocate (Q)uit \xff";
}

std::map<std::string, std::string> NodeFiles(const std::string& drop_file) {
  DoorConfig config;
  config.drop_file = drop_file;
  std::string menu = "\x1b[1;1fTAPE VAULT MAIN MENU\r\n" + MenuLine() + "\r\n\x1a";
  return {{"SPLBAY.DOR", config.Text()},
          {"TAPELIST.LST", MinimalCatalogue()},
          {"Main", menu},
          {"MainG", menu}};
}

BbsNode::BbsNode() {
  // Close-on-exec so the door never inherits the listener itself, only the accepted connection.
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname reads the chosen one back into addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener_, 4) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // On any failure the test is marked failed and port_ stays 0.
    ADD_FAILURE() << "listening on 127.0.0.1: " << std::strerror(errno);
    return;
  }
  port_ = ntohs(addr.sin_port);
}

BbsNode::~BbsNode() {
  // A door still running after the test is killed outright and waited for up to five seconds
  // before the descriptors are closed.
  if (door_.Running()) {
    door_.Signal(SIGKILL);
    door_.WaitExit(5);
  }
  if (console_) console_->HangUp();
  console_pty_.CloseAll();
  if (accepted_ >= 0) close(accepted_);
  if (listener_ >= 0) close(listener_);
  std::string err = Stderr();
  if (!err.empty()) std::fprintf(stderr, "door stderr:\n%s\n", err.c_str());
  // Sanitizer and undefined-behaviour messages in the door's stderr fail the test even when its
  // checks passed.
  for (const char* report : {"Sanitizer", "runtime error:"})
    if (err.find(report) != std::string::npos) ADD_FAILURE() << "the door reported: " << err;
}

int BbsNode::Accept(double timeout_s) {
  pollfd p{listener_, POLLIN, 0};
  // The timeout is converted to milliseconds for poll; zero or a negative result covers both a
  // time-out and an error.
  if (poll(&p, 1, static_cast<int>(timeout_s * 1000)) <= 0) {
    ADD_FAILURE() << "no caller connected within " << timeout_s << " s";
    return -1;
  }
  // Not close-on-exec: the door is to inherit it.
  accepted_ = accept(listener_, nullptr, nullptr);
  if (accepted_ < 0) ADD_FAILURE() << "accept: " << std::strerror(errno);
  return accepted_;
}

void BbsNode::StartDoor(const std::vector<std::string>& args, int inherit) {
  Start(args, inherit, -1);
}

void BbsNode::StartDoorOnStdio(const std::vector<std::string>& args, int fd) {
  Start(args, -1, fd);
}

void BbsNode::Start(const std::vector<std::string>& args, int inherit, int stdio) {
  std::string drive_c = dir_.root() + "/drive_c";
  std::filesystem::create_directories(drive_c + "/RESTORE");
  // A fixed minimal environment keeps the door independent of the host's; sanitizer options are
  // passed through, and the test's own entries are appended last.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir_.root(), "LANG=C.UTF-8",
                                  "TERM=xterm", "SPLBAY_DRIVE_C=" + drive_c};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  env.insert(env.end(), this->env.begin(), this->env.end());
  console_pty_ = Pty::Open(false);
  DoorProcess::Options o;
  o.program = program;
  o.args = args;
  o.cwd = dir_.dir();
  o.env = env;
  o.stderr_path = dir_.StderrLog();
  // Stdio mode: the connection is stdin and stdout and the console pty is only the controlling
  // terminal; otherwise the pty serves as both, unless stdout_fd redirects standard output.
  if (stdio >= 0) {
    o.stdin_fd = o.stdout_fd = stdio;
    o.controlling_fd = console_pty_.slave;
  } else {
    o.stdin_fd = o.stdout_fd = console_pty_.slave;
    o.controlling_tty = true;
    if (stdout_fd >= 0) o.stdout_fd = stdout_fd;
  }
  o.inherit_fd = inherit;
  console_ = std::make_unique<Terminal>(console_pty_.master, console_pty_.master, "console");
  // The master descriptor now belongs to console_, so the pty record no longer holds it.
  console_pty_.master = -1;
  console_->AnswerProbe(false);
  door_.Start(o);
  // Closing the node's copy after the start leaves the door as the only holder, so the caller sees
  // the connection end when the door closes it.
  if (accepted_ >= 0) close(accepted_);
  accepted_ = -1;
}

ExitResult BbsNode::WaitExit(double timeout_s) {
  ExitResult end = door_.WaitExit(timeout_s);
  // Lets the console collect the last output after the door exits.
  if (console_) console_->Settle(0.15, 2);
  return end;
}

std::string BbsNode::Stderr() const {
  std::ifstream in(dir_.StderrLog(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TelnetClient::Available() {
  return access("/usr/bin/telnet", X_OK) == 0;
}

TelnetClient::TelnetClient(int port, int rows) {
  pty_ = Pty::Open(false);
  winsize size{};
  // The window size is set before the fork so telnet reports rows by 80 when the door asks.
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = 80;
  ioctl(pty_.slave, TIOCSWINSZ, &size);
  std::string port_text = std::to_string(port);
  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  if (pid_ == 0) {
    // The child starts a new session, takes the pty slave as its controlling terminal and standard
    // streams, and closes every other descriptor before running telnet; 127 is the exit status if
    // the exec fails.
    setsid();
    ioctl(pty_.slave, TIOCSCTTY, 0);
    dup2(pty_.slave, 0);
    dup2(pty_.slave, 1);
    dup2(pty_.slave, 2);
    close_range(3, ~0U, 0);
    char* const argv[] = {const_cast<char*>("telnet"), const_cast<char*>("127.0.0.1"),
                          const_cast<char*>(port_text.c_str()), nullptr};
    char* const envp[] = {const_cast<char*>("TERM=ansi"), const_cast<char*>("PATH=/usr/bin:/bin"),
                          nullptr};
    execve("/usr/bin/telnet", argv, envp);
    _exit(127);
  }
  // The parent keeps only the master side, which the Terminal then owns.
  pty_.CloseSlave();
  terminal_ = std::make_unique<Terminal>(pty_.master, pty_.master, "telnet");
  pty_.master = -1;
}

TelnetClient::~TelnetClient() {
  Kill();
  if (terminal_) terminal_->HangUp();
  pty_.CloseAll();
}

void TelnetClient::Kill() {
  // Nonpositive pid means no child or one already reaped, so Kill can run again from the
  // destructor.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

void TelnetClient::Render(VtScreen& vt) const {
  vt.Feed(terminal_->All());
}

std::unique_ptr<Terminal> ConnectRaw(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ADD_FAILURE() << "connect: " << std::strerror(errno);
    return nullptr;
  }
  // The one socket serves as both the read and the write descriptor.
  return std::make_unique<Terminal>(fd, fd, "raw caller");
}

}  // namespace splbay::e2e
