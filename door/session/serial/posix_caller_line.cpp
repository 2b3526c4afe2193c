#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "door/display/sys/posix_platform.h"

namespace splbay {
namespace {

// The caller's line: a serial device (COM n through SPLBAY_COM<n>, else /dev/ttyS<n-1>) or, in
// FD mode, the door's standard input and output as the BBS hands them over.
class PosixCallerLine : public CallerLine {
 public:
  explicit PosixCallerLine(Processes* processes) : processes_(processes) {}
  ~PosixCallerLine() override { Close(); }

  int Open(const LineSettings& settings) override {
    Close();
    hung_up_ = false;
    fd_mode_ = settings.fd_mode;
    if (fd_mode_) {
      if (fcntl(0, F_GETFL) < 0 || fcntl(1, F_GETFL) < 0) return EBADF;
      in_ = 0;
      out_ = 1;
    } else {
      std::string device;
      if (auto v = processes_->Getenv("SPLBAY_COM" + std::to_string(settings.port));
          v && !v->empty()) {
        device = *v;
      } else {
        device = "/dev/ttyS" + std::to_string(settings.port - 1);
      }
      int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return errno;
      in_ = out_ = fd;
    }
    if (isatty(in_) && tcgetattr(in_, &saved_) == 0) {
      have_saved_ = true;
      termios t = saved_;
      // Raw 8-bit line; the speed stays as the BBS set it.
      t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
      t.c_oflag &= ~OPOST;
      t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      t.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
      t.c_cflag |= CS8 | CREAD;
      // Closing the port (a refresh, or the end of the door) must never hang the caller up:
      // only the goodbye drops DTR, on purpose.
      t.c_cflag &= ~HUPCL;
      if (settings.flow_control == 1 || settings.flow_control == 3) t.c_iflag |= IXON | IXOFF;
      if (settings.flow_control == 2 || settings.flow_control == 3) t.c_cflag |= CRTSCTS;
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
    open_ = true;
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
    if (!fd_mode_) close(in_);
    in_ = out_ = -1;
    open_ = false;
    buffered_.clear();
    pos_ = 0;
  }

  bool IsOpen() const override { return open_; }

  bool Send(std::string_view bytes) override {
    if (!open_ || hung_up_) return false;
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(out_, bytes.data() + done, bytes.size() - done);
      if (n >= 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Wait for the line (flow control may hold it), but never past a hang-up or a stop.
        pollfd p{out_, POLLOUT, 0};
        poll(&p, 1, 500);
        if ((p.revents & (POLLHUP | POLLERR)) || processes_->TerminationRequested()) {
          hung_up_ = true;
          return false;
        }
        continue;
      }
      hung_up_ = true;  // EPIPE, ECONNRESET, EIO: the caller is gone
      return false;
    }
    return true;
  }

  int ReadByte() override {
    if (!open_) return -1;
    if (pos_ < buffered_.size()) return static_cast<unsigned char>(buffered_[pos_++]);
    buffered_.clear();
    pos_ = 0;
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
    buffered_.assign(buf, static_cast<size_t>(n));
    pos_ = 1;
    return static_cast<unsigned char>(buffered_[0]);
  }

  bool CarrierPresent() override {
    if (!open_) return true;
    if (hung_up_) return false;
    if (modem_lines_) {
      int lines = 0;
      if (ioctl(in_, TIOCMGET, &lines) == 0 && !(lines & TIOCM_CAR)) return false;
    }
    pollfd p{in_, 0, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      // A hang-up with data still waiting: hand the data out first.
      pollfd q{in_, POLLIN, 0};
      if (!(poll(&q, 1, 0) > 0 && (q.revents & POLLIN))) {
        hung_up_ = true;
        return false;
      }
    }
    return true;
  }

  void SetDtr(bool on) override {
    if (!open_ || !modem_lines_) return;
    int dtr = TIOCM_DTR;
    ioctl(in_, on ? TIOCMBIS : TIOCMBIC, &dtr);
  }

  void FlushInput() override {
    buffered_.clear();
    pos_ = 0;
    if (!open_) return;
    if (isatty(in_)) tcflush(in_, TCIFLUSH);
    // A socket or pipe has no flush: read away what is waiting.
    char buf[512];
    pollfd p{in_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      if (read(in_, buf, sizeof buf) <= 0) break;
    }
  }

  int PollFd() const override { return open_ && !hung_up_ ? in_ : -1; }

 private:
  Processes* processes_;
  bool open_ = false;
  bool fd_mode_ = false;
  bool hung_up_ = false;
  bool modem_lines_ = false;
  bool have_saved_ = false;
  int in_ = -1;
  int out_ = -1;
  termios saved_{};
  std::string buffered_;
  size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<CallerLine> MakePosixCallerLine(Processes* processes) {
  return std::make_unique<PosixCallerLine>(processes);
}

}  // namespace splbay
