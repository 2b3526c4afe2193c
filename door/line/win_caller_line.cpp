#include <algorithm>
#include <cerrno>
#include <string>

#include "door/line/telnet.h"
#include "door/platform/win_platform.h"

namespace splbay {
namespace {

// Winsock is started once, before the first socket call, and stays up for the door's life.
bool StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

bool IsSocket(SOCKET s) {
  int type = 0;
  int size = sizeof type;
  return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0;
}

// Some Winsock layers refuse a socket this process did not create (send, getsockopt and
// closesocket all fail with WSAENOTSOCK): a copy made in this process through the socket's
// protocol information is one they accept. The original handle is closed; the copy is the line.
SOCKET AdoptSocket(SOCKET inherited) {
  if (IsSocket(inherited)) return inherited;
  WSAPROTOCOL_INFOW info{};
  if (WSADuplicateSocketW(inherited, GetCurrentProcessId(), &info) != 0) return INVALID_SOCKET;
  SOCKET copy = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                           WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (copy == INVALID_SOCKET) return INVALID_SOCKET;
  if (closesocket(inherited) != 0) CloseHandle(reinterpret_cast<HANDLE>(inherited));
  return copy;
}

bool IsCommPort(HANDLE h) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  return GetFileType(h) == FILE_TYPE_CHAR && GetCommState(h, &dcb);
}

// Two handles on one object (Windows 10 and later can tell; older systems compare values only).
bool SameObject(HANDLE a, HANDLE b) {
  using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
  static const Compare compare = [] {
    HMODULE kernelbase = GetModuleHandleA("kernelbase.dll");
    FARPROC proc =
        kernelbase != nullptr ? GetProcAddress(kernelbase, "CompareObjectHandles") : nullptr;
    return reinterpret_cast<Compare>(reinterpret_cast<void*>(proc));
  }();
  return compare != nullptr && compare(a, b);
}

int SocketErrno(int error) {
  switch (error) {
    case WSAENOTSOCK:
      return ENOTSOCK;
    case WSAEBADF:
    case WSA_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

// The caller's line: an inherited socket (speaking Telnet) or COM handle the BBS names by its
// value, a COM port the door opens (\\.\COMn), or in FD mode the standard handles.
class WinCallerLine : public CallerLine {
 public:
  explicit WinCallerLine(Processes* processes) : processes_(processes) {}
  ~WinCallerLine() override { Close(); }

  int Open(const LineSettings& settings) override {
    Close();
    hung_up_ = false;
    peer_closed_ = false;
    kind_ = Kind::kNone;
    owns_ = false;
    inherited_ = nullptr;
    stall_limit_seconds_ = settings.stall_limit_seconds;
    // A BBS's socket server (-S) is served on Linux only: the Windows BBSes hand the socket over.
    if (!settings.connect_host.empty()) return ENOSYS;
    if (settings.handle >= 0) {
      const auto value = static_cast<uintptr_t>(settings.handle);
      inherited_ = reinterpret_cast<HANDLE>(value);
      HANDLE h = reinterpret_cast<HANDLE>(value);
      if (!settings.must_be_socket && IsCommPort(h)) {
        if (int err = UseCommPort(h, settings.flow_control, false)) return err;
      } else {
        if (!StartWinsock()) return EIO;
        SOCKET s = AdoptSocket(static_cast<SOCKET>(value));
        if (s == INVALID_SOCKET) {
          int err = WSAGetLastError();
          if (!settings.must_be_socket && GetFileType(h) == FILE_TYPE_UNKNOWN &&
              GetLastError() == ERROR_INVALID_HANDLE)
            return EBADF;
          return SocketErrno(err == 0 ? WSAENOTSOCK : err);
        }
        owns_ = s != static_cast<SOCKET>(value);
        if (int err = UseSocket(s)) return err;
      }
    } else if (settings.fd_mode) {
      HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
      HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
      if (in == nullptr || in == INVALID_HANDLE_VALUE || out == nullptr ||
          out == INVALID_HANDLE_VALUE)
        return EBADF;
      if (StartWinsock() && IsSocket(reinterpret_cast<SOCKET>(in))) {
        if (int err = UseSocket(reinterpret_cast<SOCKET>(in))) return err;
      } else if (IsCommPort(in)) {
        if (int err = UseCommPort(in, settings.flow_control, false)) return err;
      } else {
        kind_ = Kind::kStdio;
        in_ = in;
        out_ = out;
      }
    } else {
      const std::string name = "\\\\.\\COM" + std::to_string(settings.port);
      HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
      if (h == INVALID_HANDLE_VALUE) return ErrnoForWinError(GetLastError());
      if (int err = UseCommPort(h, settings.flow_control, true)) {
        CloseHandle(h);
        return err;
      }
    }
    open_ = true;
    if (kind_ == Kind::kSocket) {
      input_.telnet = TelnetState{};
      WriteAll(TelnetOpening(input_.telnet));
    }
    return 0;
  }

  void Close() override {
    if (!open_) return;
    if (kind_ == Kind::kSocket) {
      WSAEventSelect(socket_, nullptr, 0);
      if (owns_) closesocket(socket_);
      if (event_ != nullptr) WSACloseEvent(event_);
      event_ = nullptr;
    } else if (kind_ == Kind::kComm) {
      if (owns_) CloseHandle(in_);
    }
    in_ = out_ = nullptr;
    socket_ = INVALID_SOCKET;
    open_ = false;
    kind_ = Kind::kNone;
    ClearInput(input_);
  }

  bool IsOpen() const override { return open_; }
  bool IsNetwork() const override { return open_ && kind_ == Kind::kSocket; }
  int ScreenRows() const override {
    if (!open_) return 0;
    if (kind_ == Kind::kSocket) return input_.telnet.window_rows;
    // A host that runs the door on a console of the caller's (FD mode) sizes it as the caller's
    // screen.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (kind_ == Kind::kStdio && GetConsoleScreenBufferInfo(out_, &info)) {
      const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
      return rows > 0 ? rows : 0;
    }
    return 0;
  }

  bool Send(std::string_view bytes) override {
    if (!open_ || hung_up_) return false;
    if (kind_ == Kind::kSocket) return WriteAll(TelnetEscape(bytes));
    return WriteAll(bytes);
  }

  int ReadByte() override {
    if (!open_) return -1;
    while (!InputWaiting(input_)) {
      if (hung_up_) return -1;
      char buf[4096];
      int n = ReadSome(buf, sizeof buf);
      if (n <= 0) return -1;
      const std::string reply = ReceiveInput(input_, std::string_view(buf, static_cast<size_t>(n)),
                                             kind_ == Kind::kSocket);
      if (!reply.empty()) WriteAll(reply);
      if (!InputWaiting(input_)) return -1;  // only commands arrived
    }
    return TakeInputByte(input_);
  }

  bool CarrierPresent() override {
    if (!open_) return true;
    if (hung_up_) return false;
    if (kind_ == Kind::kComm) {
      DWORD status = 0;
      // A port without modem lines (a null-modem cable, an emulated port) has no carrier to lose.
      if (GetCommModemStatus(in_, &status) && !(status & MS_RLSD_ON)) return false;
      return true;
    }
    if (kind_ == Kind::kSocket && !InputWaiting(input_)) {
      char c;
      int n = recv(socket_, &c, 1, MSG_PEEK);
      if (n == 0 || (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK)) {
        hung_up_ = true;
        return false;
      }
    }
    return true;
  }

  void SetDtr(bool on) override {
    if (!open_) return;
    if (kind_ == Kind::kSocket) {
      // A connection has no DTR: dropping it is ending the connection, for the BBS too.
      if (!on) {
        shutdown(socket_, SD_BOTH);
        hung_up_ = true;
      }
      return;
    }
    if (kind_ == Kind::kComm) EscapeCommFunction(in_, on ? SETDTR : CLRDTR);
  }

  void FlushInput() override {
    ClearInput(input_);
    if (!open_) return;
    if (kind_ == Kind::kComm) {
      PurgeComm(in_, PURGE_RXCLEAR);
      return;
    }
    char buf[512];
    for (int n; (n = ReadSome(buf, sizeof buf)) > 0;) {
      const std::string reply = DiscardInput(input_, std::string_view(buf, static_cast<size_t>(n)),
                                             kind_ == Kind::kSocket);
      if (!reply.empty()) WriteAll(reply);
    }
  }

  WinWaitSource WaitSource() const {
    WinWaitSource source;
    if (!open_) return source;
    source.ready = hung_up_ || InputWaiting(input_);
    if (kind_ == Kind::kSocket) {
      // The event stays signalled once set: it is reset here, and what arrived before the reset
      // is seen by looking. A look that finds nothing re-arms the notification, so whatever
      // comes later signals the event again.
      WSAResetEvent(event_);
      char c;
      int n = recv(socket_, &c, 1, MSG_PEEK);
      if (n >= 0 || WSAGetLastError() != WSAEWOULDBLOCK) source.ready = true;
      source.event = event_;
    } else {
      source.poll_only = true;  // a COM port or a pipe: looked at every few milliseconds
    }
    return source;
  }

  WinWaitSource HangUpSource() {
    WinWaitSource source;
    if (!open_) return source;
    switch (kind_) {
      case Kind::kSocket: {
        // Reading the socket's events resets its event and keeps typed bytes from signalling it
        // again until the line is read; a close stays noted for the waits after this one.
        WSANETWORKEVENTS events{};
        if (!hung_up_ && WSAEnumNetworkEvents(socket_, event_, &events) == 0 &&
            (events.lNetworkEvents & FD_CLOSE))
          peer_closed_ = true;
        source.event = event_;
        break;
      }
      case Kind::kComm:
        if (!CarrierPresent()) hung_up_ = true;
        source.poll_only = true;
        break;
      case Kind::kStdio: {
        DWORD waiting = 0;
        if (GetFileType(in_) == FILE_TYPE_PIPE) {
          if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &waiting, nullptr)) hung_up_ = true;
          source.poll_only = true;
        }
        break;
      }
      default:
        break;
    }
    source.ready = hung_up_ || peer_closed_;
    return source;
  }

  // Standard error is one of the line's own handles (or the handle the BBS named for it).
  bool UsesHandle(HANDLE h) const {
    if (!open_ || h == nullptr) return false;
    if (h == inherited_ || h == in_ || h == out_) return true;
    return kind_ == Kind::kSocket && h == reinterpret_cast<HANDLE>(socket_);
  }

 private:
  enum class Kind { kNone, kSocket, kComm, kStdio };

  int UseSocket(SOCKET s) {
    // The sysop's shell must not get the caller's connection.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    event_ = WSACreateEvent();
    if (event_ == WSA_INVALID_EVENT) {
      event_ = nullptr;
      return EIO;
    }
    // Also makes the socket non-blocking.
    if (WSAEventSelect(s, event_, FD_READ | FD_CLOSE) != 0) {
      int err = SocketErrno(WSAGetLastError());
      WSACloseEvent(event_);
      event_ = nullptr;
      return err;
    }
    socket_ = s;
    kind_ = Kind::kSocket;
    // The door writes a screen in several small pieces; without this each piece after the first
    // waits for the caller's acknowledgement of the one before (up to the client's delayed-ACK
    // time, 200 ms on Windows). A socket that is not TCP refuses the option, and needs none.
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return 0;
  }

  int UseCommPort(HANDLE h, int flow_control, bool owned) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb)) return ErrnoForWinError(GetLastError());
    // Raw 8-bit line; the speed stays as the BBS set it. DTR stays up when the port closes.
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fOutX = dcb.fInX = (flow_control == 1 || flow_control == 3);
    dcb.fOutxCtsFlow = (flow_control == 2 || flow_control == 3);
    dcb.fRtsControl = dcb.fOutxCtsFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(h, &dcb)) return ErrnoForWinError(GetLastError());
    // Reads return at once with what is there (interval time-outs: a total time-out waits its
    // full length on some drivers even with data ready); writes give up after a second so a
    // held line never hangs the door.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 1000;
    if (!SetCommTimeouts(h, &timeouts)) return ErrnoForWinError(GetLastError());
    if (!owned) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    in_ = out_ = h;
    owns_ = owned;
    kind_ = Kind::kComm;
    return 0;
  }

  // What is there to read now, without waiting; -1 when nothing (a hang-up sets hung_up_).
  int ReadSome(char* buf, int size) {
    switch (kind_) {
      case Kind::kSocket: {
        int n = recv(socket_, buf, size, 0);
        if (n > 0) return n;
        if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) hung_up_ = true;
        return -1;
      }
      case Kind::kComm: {
        DWORD n = 0;
        if (!ReadFile(in_, buf, static_cast<DWORD>(size), &n, nullptr)) {
          hung_up_ = true;
          return -1;
        }
        return n > 0 ? static_cast<int>(n) : -1;
      }
      case Kind::kStdio: {
        DWORD waiting = 0;
        if (GetFileType(in_) == FILE_TYPE_PIPE) {
          if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &waiting, nullptr)) {
            hung_up_ = true;
            return -1;
          }
          if (waiting == 0) return -1;
        }
        DWORD n = 0;
        if (!ReadFile(in_, buf, static_cast<DWORD>(size), &n, nullptr) || n == 0) {
          hung_up_ = true;
          return -1;
        }
        return static_cast<int>(n);
      }
      default:
        return -1;
    }
  }

  // A caller who reads nothing for the stall limit (the session's inactivity limit) is gone.
  bool Stalled(ULONGLONG& stalled_since) const {
    const ULONGLONG now = GetTickCount64();
    if (stalled_since == 0) stalled_since = now;
    return static_cast<double>(now - stalled_since) >= stall_limit_seconds_ * 1000.0;
  }

  bool WriteAll(std::string_view bytes) {
    size_t done = 0;
    ULONGLONG stalled_since = 0;
    while (done < bytes.size()) {
      const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - done, 1 << 16));
      if (kind_ == Kind::kSocket) {
        int n = send(socket_, bytes.data() + done, chunk, 0);
        if (n > 0) {
          done += static_cast<size_t>(n);
          stalled_since = 0;
          continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
          hung_up_ = true;  // reset, aborted: the caller is gone
          return false;
        }
        // Wait for room, but never past a hang-up or a stop.
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(socket_, &writable);
        timeval wait{0, 100000};
        select(0, nullptr, &writable, nullptr, &wait);
        if (processes_->TerminationRequested() || Stalled(stalled_since)) {
          hung_up_ = true;
          return false;
        }
        continue;
      }
      DWORD n = 0;
      if (!WriteFile(out_, bytes.data() + done, static_cast<DWORD>(chunk), &n, nullptr)) {
        hung_up_ = true;
        return false;
      }
      if (n == 0) {
        // A COM port held by flow control: go on waiting unless the caller is gone.
        if (processes_->TerminationRequested() || !CarrierPresent() || Stalled(stalled_since)) {
          hung_up_ = true;
          return false;
        }
        continue;
      }
      stalled_since = 0;
      done += n;
    }
    return true;
  }

  Processes* processes_;
  Kind kind_ = Kind::kNone;
  bool open_ = false;
  bool owns_ = false;
  bool hung_up_ = false;
  bool peer_closed_ = false;  // the caller closed the connection (data may still wait)
  double stall_limit_seconds_ = 240;
  HANDLE inherited_ = nullptr;
  HANDLE in_ = nullptr;
  HANDLE out_ = nullptr;
  SOCKET socket_ = INVALID_SOCKET;
  WSAEVENT event_ = nullptr;
  LineInput input_;
};

}  // namespace

std::unique_ptr<CallerLine> MakeWinCallerLine(Processes* processes) {
  return std::make_unique<WinCallerLine>(processes);
}

WinWaitSource WinLineWaitSource(const CallerLine* line) {
  auto* win = dynamic_cast<const WinCallerLine*>(line);
  return win ? win->WaitSource() : WinWaitSource{};
}

WinWaitSource WinLineHangUpSource(CallerLine* line) {
  auto* win = dynamic_cast<WinCallerLine*>(line);
  return win ? win->HangUpSource() : WinWaitSource{};
}

bool WinStderrIsCallersLine(const CallerLine* line, bool fd_mode) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return false;
  auto* win = dynamic_cast<const WinCallerLine*>(line);
  if (win != nullptr && win->UsesHandle(err)) return true;
  // A door's standard error that is a network connection or a serial port can only be the
  // caller's, whoever opened it.
  if (IsCommPort(err) || (StartWinsock() && IsSocket(reinterpret_cast<SOCKET>(err)))) return true;
  if (!fd_mode) return false;
  // FD mode: the caller is on standard input and output.
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE}) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) continue;
    if (h == err || SameObject(h, err)) return true;
  }
  return false;
}

}  // namespace splbay
