#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/platform/posix_platform.h"

namespace splbay {
namespace {

// A resized terminal interrupts the wait for keys, so the door re-lays the screen at once.
void OnWindowChange(int) {}

// SPLBAY_CHARSET names the terminal's character set when the locale says otherwise; without it
// the locale's decides.
bool TerminalSpeaksUtf8() {
  if (const char* named = std::getenv("SPLBAY_CHARSET"); named != nullptr && *named != '\0') {
    std::string upper;
    for (const char* c = named; *c; ++c) {
      if (*c != '-' && *c != '_')
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    if (upper == "UTF8") return true;
    if (upper == "CP437" || upper == "IBM437" || upper == "437") return false;
  }
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The descriptor is this process's controlling terminal (the one /dev/tty opens).
bool IsControllingTerminal(int fd) {
  return isatty(fd) && tcgetsid(fd) != -1;
}

class PosixConsole : public Console {
 public:
  explicit PosixConsole(bool fd_mode) {
    if (fd_mode && (IsControllingTerminal(0) || IsControllingTerminal(1))) {
      // A board's telnetd runs the door on a pty that is both the caller's line and the
      // controlling terminal: /dev/tty would be the caller's own screen. There is no sysop's
      // screen then.
    } else if (fd_mode) {
      // The caller owns standard input and output: the sysop's terminal is the controlling one.
      in_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
      out_ = in_;
      owns_fd_ = in_ >= 0;
      terminal_ = in_ >= 0 && isatty(in_);
    } else {
      in_ = 0;
      out_ = 1;
      terminal_ = isatty(0) && isatty(1);
    }
    utf8_ = TerminalSpeaksUtf8();
    if (terminal_) {
      struct sigaction sa {};
      sa.sa_handler = OnWindowChange;
      sigemptyset(&sa.sa_mask);
      sigaction(SIGWINCH, &sa, nullptr);
    }
    if (terminal_ && tcgetattr(in_, &saved_) == 0) {
      have_saved_ = true;
      Resume();
    }
  }

  ~PosixConsole() override {
    Suspend();
    if (owns_fd_) close(in_);
  }

  void Release() override {
    Suspend();
    if (owns_fd_) close(in_);
    owns_fd_ = false;
    have_saved_ = false;
    terminal_ = false;
    in_ = out_ = -1;
  }

  bool Present() const override { return in_ >= 0; }
  bool IsTerminal() const override { return terminal_; }
  bool Utf8() const override { return utf8_; }
  int Rows() override {
    winsize size{};
    if (!terminal_ || ioctl(out_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return 25;
    return size.ws_row;
  }

  // A terminal that takes nothing for a second (a stopped pty, a frozen remote sysop) loses what
  // it did not take: the session goes on without it, and a stop asked for by the BBS is never
  // held up by it.
  void Write(std::string_view bytes) override {
    if (out_ < 0) return;
    constexpr size_t kPiece = 256;
    size_t done = 0;
    while (done < bytes.size()) {
      if (PosixTerminationRequested()) return;
      pollfd p{out_, POLLOUT, 0};
      const int ready = poll(&p, 1, 1000);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || !(p.revents & POLLOUT)) return;
      ssize_t n = write(out_, bytes.data() + done, std::min(bytes.size() - done, kPiece));
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return;  // the sysop's terminal is gone; the session goes on without it
      }
      done += static_cast<size_t>(n);
    }
  }

  int ReadByte(int timeout_ms) override {
    if (in_ < 0 || at_end_) return -1;
    pollfd p{in_, POLLIN, 0};
    int r;
    do {
      r = poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR && timeout_ms == 0);
    if (r <= 0) return -1;
    if (!(p.revents & POLLIN)) {
      // The terminal went away (or the pipe's writer closed with nothing left to read).
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) at_end_ = true;
      return -1;
    }
    unsigned char c;
    ssize_t n = read(in_, &c, 1);
    if (n == 1) return c;
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) at_end_ = true;
    return -1;
  }

  bool InputEnded() const override { return in_ < 0 || at_end_; }

  PosixWaitSource WaitSource() const {
    PosixWaitSource source;
    if (in_ < 0) return source;
    // An ended input has nothing more to wake anyone for; whoever reads it has seen the end.
    source.fd = at_end_ ? -1 : in_;
    return source;
  }

  int TerminalFd() const { return in_; }

  void Suspend() override {
    if (have_saved_ && raw_) {
      tcsetattr(in_, TCSADRAIN, &saved_);
      raw_ = false;
    }
  }

  void Resume() override {
    if (!have_saved_ || raw_) return;
    termios raw = saved_;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(in_, TCSADRAIN, &raw) == 0) raw_ = true;
  }

 private:
  int in_ = -1;
  int out_ = -1;
  bool owns_fd_ = false;
  bool terminal_ = false;
  bool utf8_ = false;
  bool at_end_ = false;
  bool have_saved_ = false;
  bool raw_ = false;
  termios saved_{};
};

}  // namespace

std::unique_ptr<Console> MakePosixConsole(bool fd_mode) {
  return std::make_unique<PosixConsole>(fd_mode);
}

PosixWaitSource PosixKeyboardWaitSource(const Console* console) {
  auto* posix = dynamic_cast<const PosixConsole*>(console);
  return posix ? posix->WaitSource() : PosixWaitSource{};
}

int PosixTerminalFd(const Console* console) {
  auto* posix = dynamic_cast<const PosixConsole*>(console);
  return posix ? posix->TerminalFd() : -1;
}

}  // namespace splbay
