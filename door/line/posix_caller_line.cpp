#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "door/line/telnet.h"
#include "door/platform/posix_platform.h"

namespace splbay {
namespace {

constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// The caller's line: a serial device (COM n through SPLBAY_COM<n>, else /dev/ttyS<n-1>), a
// descriptor the BBS left open for the door (a socket or a serial device), or, in FD mode, the
// door's standard input and output as the BBS hands them over. A socket speaks Telnet.
class PosixCallerLine : public CallerLine {
 public:
  explicit PosixCallerLine(Processes* processes) : processes_(processes) {}
  ~PosixCallerLine() override { Close(); }

  int Open(const LineSettings& settings) override {
    Close();
    hung_up_ = false;
    owns_fd_ = false;
    stall_limit_seconds_ = settings.stall_limit_seconds;
    given_rows_ = settings.screen_rows;
    raw_socket_ = false;
    terminal_channel_ = false;
    if (!settings.connect_host.empty()) {
      const int fd = ConnectTo(settings.connect_host, settings.connect_port);
      if (fd < 0) return -fd;
      in_ = out_ = fd;
      owns_fd_ = true;
      raw_socket_ = true;
    } else if (settings.handle >= 0) {
      if (settings.handle > INT_MAX) return EBADF;  // no descriptor is that high
      const int fd = static_cast<int>(settings.handle);
      if (fcntl(fd, F_GETFL) < 0) return EBADF;
      if (settings.must_be_socket && !IsSocket(fd)) return ENOTSOCK;
      // The sysop's shell must not get the caller's connection.
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      in_ = out_ = fd;
    } else if (settings.fd_mode) {
      if (fcntl(0, F_GETFL) < 0 || fcntl(1, F_GETFL) < 0) return EBADF;
      in_ = 0;
      out_ = 1;
      terminal_channel_ = isatty(in_) != 0;
    } else {
      const std::string device = SerialDevicePath(
          settings.port, processes_->Getenv("SPLBAY_COM" + std::to_string(settings.port)));
      int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return errno;
      in_ = out_ = fd;
      owns_fd_ = true;
    }
    network_ = IsSocket(in_);
    if (network_) {
      // The door writes a screen in several small pieces; without this each piece after the
      // first waits for the caller's acknowledgement of the one before (up to the client's
      // delayed-ACK time, 40 ms on Linux, 200 ms on Windows). A socket that is not TCP refuses
      // the option, and needs none.
      int on = 1;
      setsockopt(in_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    out_is_terminal_ = isatty(out_) != 0;
    if (isatty(in_) && tcgetattr(in_, &saved_) == 0) SetRaw(settings.flow_control);
    open_ = true;
    if (network_ && !raw_socket_) {
      input_.telnet = TelnetState{};
      WriteAll(TelnetOpening(input_.telnet));
    }
    return 0;
  }

  void Close() override {
    if (!open_) return;
    if (have_saved_) {
      termios restore = saved_;
      restore.c_cflag &= ~HUPCL;
      tcsetattr(in_, TCSADRAIN, &restore);
    }
    have_saved_ = false;
    if (owns_fd_) close(in_);
    in_ = out_ = -1;
    open_ = false;
    ClearInput(input_);
  }

  bool IsOpen() const override { return open_; }
  bool IsNetwork() const override { return open_ && network_; }
  int ScreenRows() const override {
    if (!open_) return 0;
    if (given_rows_ > 0) return given_rows_;
    if (network_) return input_.telnet.window_rows;
    // A BBS (or telnetd) that runs the door on a pseudo-terminal sizes it as the caller's screen.
    winsize size{};
    if (terminal_channel_ && ioctl(in_, TIOCGWINSZ, &size) == 0) return size.ws_row;
    return 0;
  }

  bool Send(std::string_view bytes) override {
    if (!open_ || hung_up_) return false;
    if (Telnet()) return WriteAll(TelnetEscape(bytes));
    return WriteAll(bytes);
  }

  int ReadByte() override {
    if (!open_) return -1;
    while (!InputWaiting(input_)) {
      if (hung_up_) return -1;
      pollfd p{in_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return -1;
      if (!(p.revents & POLLIN)) {
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up_ = true;
        return -1;
      }
      char buf[4096];
      ssize_t n = read(in_, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        hung_up_ = true;
        return -1;
      }
      if (n < 0) return -1;
      const std::string reply =
          ReceiveInput(input_, std::string_view(buf, static_cast<size_t>(n)), Telnet());
      if (!reply.empty()) WriteAll(reply);
      if (!InputWaiting(input_)) return -1;  // only commands arrived
    }
    return TakeInputByte(input_);
  }

  bool CarrierPresent() override {
    if (!open_) return true;
    if (hung_up_) return false;
    if (modem_lines_) {
      int lines = 0;
      if (ioctl(in_, TIOCMGET, &lines) == 0 && !(lines & TIOCM_CAR)) return false;
    }
    pollfd p{in_, POLLRDHUP, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & kHangUpEvents)) {
      // A hang-up with data still waiting: hand the data out first (the read that finds the
      // end notices the hang-up).
      if (!InputWaiting(input_) && !(p.revents & POLLIN)) {
        hung_up_ = true;
        return false;
      }
    }
    return true;
  }

  void SetDtr(bool on) override {
    if (!open_) return;
    if (network_) {
      // A connection has no DTR: dropping it is ending the connection, for the BBS too.
      if (!on) {
        shutdown(in_, SHUT_RDWR);
        hung_up_ = true;
      }
      return;
    }
    if (!modem_lines_) return;
    int dtr = TIOCM_DTR;
    ioctl(in_, on ? TIOCMBIS : TIOCMBIC, &dtr);
  }

  void FlushInput() override {
    ClearInput(input_);
    if (!open_) return;
    if (isatty(in_)) tcflush(in_, TCIFLUSH);
    // A socket or pipe has no flush: read away what is waiting (Telnet commands still answered).
    char buf[512];
    pollfd p{in_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(in_, buf, sizeof buf);
      if (n <= 0) break;
      const std::string reply =
          DiscardInput(input_, std::string_view(buf, static_cast<size_t>(n)), Telnet());
      if (!reply.empty()) WriteAll(reply);
    }
  }

  LinePollSource PollSource() const override {
    LinePollSource source;
    if (!open_) return source;
    source.ready = hung_up_ || InputWaiting(input_);
    source.fd = hung_up_ ? -1 : in_;
    source.modem_lines = modem_lines_;
    return source;
  }

 private:
  // A connection the BBS handed over speaks Telnet; one to the BBS's socket server carries the
  // caller's bytes as they are.
  bool Telnet() const { return network_ && !raw_socket_; }

  // A connected TCP socket to the BBS's server, or -errno. The BBS is listening already, so a
  // connection that takes longer than a few seconds is not coming.
  static int ConnectTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
      return -EHOSTUNREACH;
    int err = ECONNREFUSED;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      const int fd =
          socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd < 0) {
        err = errno;
        continue;
      }
      int r = connect(fd, a->ai_addr, a->ai_addrlen);
      if (r != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        socklen_t len = sizeof err;
        r = poll(&p, 1, 5000) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
                    err == 0
                ? 0
                : -1;
        if (r != 0 && err == 0) err = ETIMEDOUT;
      } else if (r != 0) {
        err = errno;
      }
      if (r == 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        freeaddrinfo(found);
        return fd;
      }
      close(fd);
    }
    freeaddrinfo(found);
    return -err;
  }

  void SetRaw(int flow_control) {
    have_saved_ = true;
    termios t = saved_;
    // Raw 8-bit line; the speed stays as the BBS set it.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD;
    // Closing the port (a refresh, or the end of the door) must never hang the caller up: only
    // the goodbye drops DTR, on purpose.
    t.c_cflag &= ~HUPCL;
    if (flow_control == 1 || flow_control == 3) t.c_iflag |= IXON | IXOFF;
    if (flow_control == 2 || flow_control == 3) t.c_cflag |= CRTSCTS;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(in_, TCSANOW, &t);
    int lines = 0;
    modem_lines_ = ioctl(in_, TIOCMGET, &lines) == 0;
    if (modem_lines_) {
      int raise = TIOCM_DTR | TIOCM_RTS;
      ioctl(in_, TIOCMBIS, &raise);
    }
  }

  // Every byte, or false when the caller is gone. The wait is bounded: a caller who reads
  // nothing for the stall limit (the session's inactivity limit) is as gone as one who hung up,
  // and a stop asked for by the BBS ends the wait at once. A blocking descriptor the BBS lent
  // keeps its mode (the BBS shares it): a socket is written without waiting, anything else in
  // pieces small enough never to block once poll has said it is writable.
  bool WriteAll(std::string_view bytes) {
    // A writable pipe takes PIPE_BUF bytes whole; a terminal may have room for less than a
    // tty's wake-up mark (256) when poll says it is writable.
    const size_t piece = out_is_terminal_ ? 256 : PIPE_BUF;
    constexpr int kPollMs = 100;
    size_t done = 0;
    double stalled_since = -1;
    while (done < bytes.size()) {
      if (processes_->TerminationRequested()) return LostLine();
      const size_t left = bytes.size() - done;
      pollfd p{out_, POLLOUT, 0};
      const int ready = poll(&p, 1, kPollMs);
      if (ready < 0 && errno != EINTR) return LostLine();
      if (ready > 0 && (p.revents & (POLLERR | POLLNVAL | POLLHUP)) && !(p.revents & POLLOUT))
        return LostLine();
      ssize_t n = -1;
      errno = EAGAIN;
      if (ready > 0 && (p.revents & POLLOUT)) {
        n = network_ ? send(out_, bytes.data() + done, left, MSG_DONTWAIT | MSG_NOSIGNAL)
                     : write(out_, bytes.data() + done, std::min(left, piece));
      }
      if (n > 0) {
        done += static_cast<size_t>(n);
        stalled_since = -1;
        continue;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
        return LostLine();  // EPIPE, ECONNRESET, EIO, EBADF, ENXIO: the caller is gone
      const double now = MonotonicSeconds();
      if (stalled_since < 0) stalled_since = now;
      if (now - stalled_since >= stall_limit_seconds_) return LostLine();
    }
    return true;
  }

  bool LostLine() {
    hung_up_ = true;
    return false;
  }

  static double MonotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }

  Processes* processes_;
  bool open_ = false;
  bool owns_fd_ = false;
  bool network_ = false;
  bool terminal_channel_ = false;  // FD mode on a terminal (a pseudo-terminal the BBS made)
  bool out_is_terminal_ = false;   // sends go in a terminal's small pieces
  bool hung_up_ = false;
  bool modem_lines_ = false;
  bool have_saved_ = false;
  double stall_limit_seconds_ = 240;
  int given_rows_ = 0;
  bool raw_socket_ = false;  // connected to the BBS's socket server: no Telnet
  int in_ = -1;
  int out_ = -1;
  termios saved_{};
  LineInput input_;
};

}  // namespace

std::unique_ptr<CallerLine> MakePosixCallerLine(Processes* processes) {
  return std::make_unique<PosixCallerLine>(processes);
}

}  // namespace splbay
