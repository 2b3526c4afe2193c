/*
 * Turns console control events into a process-wide stop flag and event, supplies the Windows
 * clock, and maps Win32 error codes to errno values. InstallWinControlHandler creates the stop
 * event; until it runs, stop_event is null and waits wake only for the line or the keyboard.
 * WinClock's two wait methods put the stop event beside the wait sources of g_platform's line and
 * console. They return at once when a source is already ready, and they cap the wait at kPollMs
 * when a source has nothing to signal.
 */
#include <cerrno>
#include <vector>

#include "door/platform/win_platform.h"

namespace splbay {
namespace {

HANDLE stop_event = nullptr;
// Written by the handler's thread and read by the door's, so it is only touched through
// Interlocked calls.
volatile LONG stop_requested = 0;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The flag is set before the event, so a waiter the event wakes already sees
      // WinStopRequested true.
      InterlockedExchange(&stop_requested, 1);
      if (stop_event != nullptr) SetEvent(stop_event);
      // A close gives the process a few seconds at most: returning lets the system end it, so
      // the door's own end (the drop file written back) gets that time to run.
      if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        Sleep(4000);
      return TRUE;
    default:
      // Returning FALSE passes any other event on to the next handler.
      return FALSE;
  }
}

// A line or console that nothing signals (a pipe) is looked at this often.
constexpr DWORD kPollMs = 20;

class WinClock : public Clock {
 public:
  WinClock() {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    // The counter's frequency does not change while the system runs, so it is read once; Monotonic
    // divides the count by it to give seconds.
    frequency_ = static_cast<double>(f.QuadPart);
  }

  LocalTime Now() override {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  }

  double Monotonic() override {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / frequency_;
  }

  int MillisToNextSecond() override {
    SYSTEMTIME t;
    GetLocalTime(&t);
    // At 12:00:00.250 this gives 750, the wait until the clock's next whole second.
    int ms = 1000 - t.wMilliseconds;
    return ms < 1 ? 1 : ms;
  }

  void WaitForInput(bool caller_line, bool keyboard, int timeout_ms) override {
    HANDLE handles[3];
    DWORD n = 0;
    if (stop_event != nullptr) handles[n++] = stop_event;
    if (WinStopRequested()) return;
    // A negative timeout waits with no limit.
    DWORD timeout = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    if (caller_line) {
      WinWaitSource line = WinLineWaitSource(g_platform.line);
      if (line.ready) return;
      if (line.event != nullptr) handles[n++] = line.event;
      if (line.poll_only && timeout > kPollMs) timeout = kPollMs;
    }
    if (keyboard) {
      WinWaitSource keys = WinKeyboardWaitSource(g_platform.console);
      if (keys.ready) return;
      if (keys.event != nullptr) handles[n++] = keys.event;
      if (keys.poll_only && timeout > kPollMs) timeout = kPollMs;
    }
    // With nothing to wait on, an unlimited wait becomes one poll interval, so the caller's loop
    // looks again.
    if (n == 0) {
      ::Sleep(timeout == INFINITE ? kPollMs : timeout);
      return;
    }
    // The result is not needed: the caller checks its sources again after every wake.
    WaitForMultipleObjects(n, handles, FALSE, timeout);
  }

  bool WaitForHangUp(bool caller_line, int timeout_ms) override {
    // With a timeout of 1500 ms, the deadline is 1.5 seconds after now; a negative timeout has no
    // deadline.
    const double until = Monotonic() + (timeout_ms < 0 ? 0.0 : timeout_ms / 1000.0);
    for (;;) {
      if (WinStopRequested()) return true;
      HANDLE handles[2];
      DWORD n = 0;
      if (stop_event != nullptr) handles[n++] = stop_event;
      DWORD timeout = INFINITE;
      if (timeout_ms >= 0) {
        const double left = until - Monotonic();
        if (left <= 0) return false;
        // The added millisecond keeps a remainder under 1 ms (0.0004 s truncates to 0) from
        // becoming a zero wait that spins until the deadline.
        timeout = static_cast<DWORD>(left * 1000.0) + 1;
      }
      bool poll_only = false;
      if (caller_line) {
        WinWaitSource line = WinLineHangUpSource(g_platform.line);
        if (line.ready) return true;
        if (line.event != nullptr) handles[n++] = line.event;
        poll_only = line.poll_only;
        if (poll_only && timeout > kPollMs) timeout = kPollMs;
      }
      if (n == 0) {
        ::Sleep(timeout == INFINITE ? kPollMs : timeout);
      } else {
        WaitForMultipleObjects(n, handles, FALSE, timeout);
      }
      // A line that nothing signals is looked at once per pass, as on a modem line elsewhere;
      // the door's pause loop calls again for the rest of its time.
      if (poll_only) {
        // A poll-only line gets one pass per call.
        if (WinLineHangUpSource(g_platform.line).ready) return true;
        return WinStopRequested();
      }
    }
  }

 private:
  double frequency_ = 1.0;
};

}  // namespace

void InstallWinControlHandler() {
  // The event is manual-reset, so once set it stays signalled and wakes every later wait. The
  // guard keeps one event across repeated calls.
  if (stop_event == nullptr) stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool WinStopRequested() {
  // A compare-exchange of 0 with 0 reads the flag atomically without changing it.
  return InterlockedCompareExchange(&stop_requested, 0, 0) != 0;
}

// Any code not listed becomes EIO.
int ErrnoForWinError(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      return EBUSY;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_NOT_READY:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return ENODEV;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

std::unique_ptr<Clock> MakeWinClock() {
  return std::make_unique<WinClock>();
}

}  // namespace splbay
