/*
 * Opens a pseudo-terminal pair, opens the slave by its name, and gives it an 80x25 window and
 * 38400 baud in either raw or cooked mode. A failed step adds a test failure and returns the pair
 * with -1 for each end not yet opened. CloseSlave and CloseAll close descriptors and reset them to
 * -1, so a second call closes nothing twice.
 */
#include "tests/e2e/pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace splbay::e2e {

Pty Pty::Open(bool raw) {
  Pty pty;
  pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The slave's name can only be opened after grantpt and unlockpt succeed on the master.
  if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) {
    ADD_FAILURE() << "posix_openpt: " << std::strerror(errno);
    return pty;
  }
  char name[128];
  if (ptsname_r(pty.master, name, sizeof name) != 0) {
    ADD_FAILURE() << "ptsname: " << std::strerror(errno);
    return pty;
  }
  pty.slave_name = name;
  pty.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.slave < 0) {
    ADD_FAILURE() << "open " << name << ": " << std::strerror(errno);
    return pty;
  }
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(pty.slave, TIOCSWINSZ, &ws);
  termios t{};
  tcgetattr(pty.slave, &t);
  if (raw) {
    cfmakeraw(&t);
  } else {
    // Cooked mode: CR becomes NL on input, NL becomes CRLF on output, and line editing, echo and
    // signal keys are on.
    t.c_iflag |= ICRNL;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
  }
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  tcsetattr(pty.slave, TCSANOW, &t);
  return pty;
}

void Pty::CloseSlave() {
  if (slave >= 0) close(slave);
  slave = -1;
}

void Pty::CloseAll() {
  CloseSlave();
  if (master >= 0) close(master);
  master = -1;
}

}  // namespace splbay::e2e
