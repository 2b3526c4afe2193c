#include <cctype>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "door/platform/win_console_keys.h"
#include "door/platform/win_platform.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace splbay {
namespace {

// SPLBAY_CHARSET=UTF-8 shows the PC's characters through Unicode (code page 65001); the console
// otherwise gets them as they are, in code page 437.
bool ConsoleSpeaksUtf8() {
  char named[32];
  DWORD n = GetEnvironmentVariableA("SPLBAY_CHARSET", named, sizeof named);
  if (n == 0 || n >= sizeof named) return false;
  std::string upper;
  for (DWORD i = 0; i < n; ++i) {
    if (named[i] != '-' && named[i] != '_')
      upper += static_cast<char>(std::toupper(static_cast<unsigned char>(named[i])));
  }
  return upper == "UTF8";
}

// Keys on a pipe that cannot be looked into (PeekNamedPipe refuses it: wine's Unix pipes) are
// read by a thread of their own, so the door never blocks on them: what arrived waits here, and
// `ready` is signalled while something (or the pipe's end) is there to take.
class PipeReader {
 public:
  explicit PipeReader(HANDLE in) : ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    // Detached: at the door's end it may still wait in ReadFile, and the process end stops it.
    std::thread([this, in] { Run(in); }).detach();
  }
  HANDLE ready() const { return ready_; }
  // Moves what arrived to `into`; true when the pipe has ended and nothing is left.
  bool Take(std::deque<char>& into) {
    std::lock_guard<std::mutex> lock(mutex_);
    into.insert(into.end(), arrived_.begin(), arrived_.end());
    arrived_.clear();
    if (!ended_) ResetEvent(ready_);
    return ended_;
  }

 private:
  void Run(HANDLE in) {
    for (;;) {
      char buf[256];
      DWORD n = 0;
      const bool ok = ReadFile(in, buf, sizeof buf, &n, nullptr) && n > 0;
      std::lock_guard<std::mutex> lock(mutex_);
      if (ok) {
        arrived_.append(buf, n);
      } else {
        ended_ = true;
      }
      SetEvent(ready_);
      if (!ok) return;
    }
  }

  HANDLE ready_;
  std::mutex mutex_;
  std::string arrived_;
  bool ended_ = false;
};

class WinConsole : public Console {
 public:
  explicit WinConsole(bool fd_mode) {
    if (fd_mode) {
      // The caller owns standard input and output: the sysop's screen is the console itself.
      in_ = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
      out_ = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      owns_handles_ = true;
      if (in_ == INVALID_HANDLE_VALUE) in_ = nullptr;
      if (out_ == INVALID_HANDLE_VALUE) out_ = nullptr;
    } else {
      in_ = GetStdHandle(STD_INPUT_HANDLE);
      out_ = GetStdHandle(STD_OUTPUT_HANDLE);
      if (in_ == INVALID_HANDLE_VALUE) in_ = nullptr;
      if (out_ == INVALID_HANDLE_VALUE) out_ = nullptr;
    }
    DWORD mode = 0;
    console_in_ = in_ != nullptr && GetConsoleMode(in_, &mode);
    console_out_ = out_ != nullptr && GetConsoleMode(out_, &mode);
    terminal_ = console_in_ && console_out_;
    pipe_in_ = in_ != nullptr && !console_in_ && GetFileType(in_) == FILE_TYPE_PIPE;
    if (pipe_in_) {
      DWORD waiting = 0;
      if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &waiting, nullptr) &&
          GetLastError() != ERROR_BROKEN_PIPE) {
        // Leaked on purpose, like its thread: it must outlive the console.
        pipe_reader_ = new PipeReader(in_);
      }
    }
    utf8_ = ConsoleSpeaksUtf8();
    if (console_in_) GetConsoleMode(in_, &saved_in_mode_);
    if (console_out_) GetConsoleMode(out_, &saved_out_mode_);
    saved_in_cp_ = GetConsoleCP();
    saved_out_cp_ = GetConsoleOutputCP();
    Resume();
  }

  ~WinConsole() override {
    Suspend();
    if (owns_handles_) {
      if (in_ != nullptr) CloseHandle(in_);
      if (out_ != nullptr) CloseHandle(out_);
    }
  }

  bool Present() const override { return in_ != nullptr || out_ != nullptr; }
  bool IsTerminal() const override { return terminal_; }
  bool Utf8() const override { return utf8_; }
  int Rows() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!console_out_ || !GetConsoleScreenBufferInfo(out_, &info)) return 25;
    int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return rows > 0 ? rows : 25;
  }

  void Write(std::string_view bytes) override {
    if (out_ == nullptr) return;
    size_t done = 0;
    while (done < bytes.size()) {
      DWORD n = 0;
      if (!WriteFile(out_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                     nullptr) ||
          n == 0)
        return;  // the sysop's console is gone; the session goes on without it
      done += n;
    }
  }

  int ReadByte(int timeout_ms) override {
    if (in_ == nullptr || at_end_) return -1;
    if (pending_.empty()) Fill(timeout_ms);
    if (pending_.empty()) return -1;
    int c = static_cast<unsigned char>(pending_.front());
    pending_.pop_front();
    return c;
  }

  std::string Limitation() const override { return limitation_; }

  bool InputEnded() const override { return in_ == nullptr || (at_end_ && pending_.empty()); }

  WinWaitSource WaitSource() const {
    WinWaitSource source;
    if (in_ == nullptr || at_end_) return source;
    source.ready = !pending_.empty();
    if (console_in_) {
      source.event = in_;  // signalled while console input records wait
    } else if (pipe_reader_ != nullptr) {
      source.event = pipe_reader_->ready();
    } else if (pipe_in_) {
      source.poll_only = true;
    } else {
      source.ready = true;  // a file: reading never waits
    }
    return source;
  }

  void Suspend() override {
    if (!raw_) return;
    if (console_in_) SetConsoleMode(in_, saved_in_mode_);
    if (console_out_) SetConsoleMode(out_, saved_out_mode_);
    if (console_out_) {
      SetConsoleCP(saved_in_cp_);
      SetConsoleOutputCP(saved_out_cp_);
    }
    raw_ = false;
  }

  void Resume() override {
    if (raw_) return;
    if (console_in_) {
      // Keys one at a time, no echo, Ctrl-C as a key (the control handler sees Ctrl-Break).
      SetConsoleMode(in_, saved_in_mode_ & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                             ENABLE_PROCESSED_INPUT | ENABLE_MOUSE_INPUT));
    }
    if (console_out_) {
      // Consoles before Windows 10 version 1511 refuse the mode: colours and positions would show
      // as escape sequences, and the sysop is told which Windows the screen needs.
      if (!SetConsoleMode(out_, saved_out_mode_ | ENABLE_PROCESSED_OUTPUT |
                                    ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        SetConsoleMode(out_, saved_out_mode_ | ENABLE_PROCESSED_OUTPUT);
        limitation_ =
            "this console does not take ANSI (virtual terminal) sequences, so the sysop's screen "
            "shows them as text: it needs Windows 10 version 1511 or later, or Windows Server "
            "2016 or later; the caller's session is not affected";
      }
      SetConsoleOutputCP(utf8_ ? CP_UTF8 : 437);
      SetConsoleCP(437);
    }
    raw_ = true;
  }

 private:
  // Reads what is there (waiting at most `timeout_ms` for the first of it) into pending_.
  void Fill(int timeout_ms) {
    if (console_in_) {
      if (WaitForSingleObject(in_, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms)) !=
          WAIT_OBJECT_0)
        return;
      INPUT_RECORD records[64];
      DWORD n = 0;
      if (!ReadConsoleInputA(in_, records, 64, &n)) {
        at_end_ = true;
        return;
      }
      for (DWORD i = 0; i < n; ++i) Translate(records[i]);
      return;
    }
    if (pipe_reader_ != nullptr) {
      WaitForSingleObject(pipe_reader_->ready(),
                          timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
      if (pipe_reader_->Take(pending_) && pending_.empty()) at_end_ = true;
      return;
    }
    if (pipe_in_) {
      DWORD waiting = 0;
      DWORD waited = 0;
      for (;;) {
        if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &waiting, nullptr)) {
          at_end_ = true;  // the writer closed the pipe and nothing is left
          return;
        }
        if (waiting > 0 || timeout_ms == 0 || (timeout_ms > 0 && waited >= DWORD(timeout_ms)))
          break;
        Sleep(10);
        waited += 10;
      }
      if (waiting == 0) return;
    }
    char buf[256];
    DWORD n = 0;
    if (!ReadFile(in_, buf, sizeof buf, &n, nullptr) || n == 0) {
      at_end_ = true;
      return;
    }
    pending_.insert(pending_.end(), buf, buf + n);
  }

  void Translate(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT) return;
    const std::string bytes = ConsoleKeyBytes(record.Event.KeyEvent);
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  }

  HANDLE in_ = nullptr;
  HANDLE out_ = nullptr;
  bool owns_handles_ = false;
  bool console_in_ = false;
  bool console_out_ = false;
  bool pipe_in_ = false;
  bool terminal_ = false;
  bool utf8_ = false;
  bool at_end_ = false;
  bool raw_ = false;
  std::string limitation_;
  DWORD saved_in_mode_ = 0;
  DWORD saved_out_mode_ = 0;
  UINT saved_in_cp_ = 0;
  UINT saved_out_cp_ = 0;
  std::deque<char> pending_;
  PipeReader* pipe_reader_ = nullptr;
};

}  // namespace

std::unique_ptr<Console> MakeWinConsole(bool fd_mode) {
  return std::make_unique<WinConsole>(fd_mode);
}

WinWaitSource WinKeyboardWaitSource(const Console* console) {
  auto* win = dynamic_cast<const WinConsole*>(console);
  return win ? win->WaitSource() : WinWaitSource{};
}

}  // namespace splbay
