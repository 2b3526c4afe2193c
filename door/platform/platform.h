// The narrow interfaces through which the door reaches the operating system. Each has a POSIX
// and a Windows implementation (posix_*.cpp and win_*.cpp beside this file; the caller line's in
// door/line) and a scripted double for the tests (tests/support). Nothing else in the door calls
// the system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace splbay {

// ---- clock ----------------------------------------------------------------------------------
struct LocalTime {
  int year = 1993, month = 1, day = 1;  // year with century
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;           // local wall-clock time
  virtual double Monotonic() = 0;        // seconds since an arbitrary start, never goes back
  virtual int MillisToNextSecond() = 0;  // until the wall clock's next whole second, 1..1000
  // Sleeps until something the door must react to happens, or `timeout_ms` passes: input from
  // the caller line (when `caller_line`) or the local keyboard (when `keyboard`), the line
  // hanging up, the keyboard's input ending, or the BBS asking the door to stop. Never waits
  // when one of them is already there.
  virtual void WaitForInput(bool caller_line, bool keyboard, int timeout_ms) = 0;
  // Sleeps until the caller line hangs up (when `caller_line`), the BBS asks the door to stop,
  // or `timeout_ms` passes; what the caller types meanwhile does not end it. True when it ended
  // for a hang-up or a stop.
  virtual bool WaitForHangUp(bool caller_line, int timeout_ms) = 0;
};

// ---- files ----------------------------------------------------------------------------------
// Paths here are host paths; door code turns DOS names into them with ResolveDosPath (dos_path.h).
// Every operation returns 0 or the errno value of the failure.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Next text line without its line end; false at the end of the file.
  virtual bool NextLine(std::string& line) = 0;
  // Reads past lines to the next one that holds `needle` within its first `field` bytes, handing
  // out before it the last line beginning with `mark` that comes first (the lines that begin with
  // `mark` before that one are read past); with no needle, to the next line that begins with
  // `mark`. At the end it hands out the last line beginning with `mark`. It may also hand out
  // other lines (the caller tests each line it gets). False at the end of the file.
  virtual bool NextLineLike(std::string& line, std::string_view needle, size_t field,
                            std::string_view mark) {
    (void)needle, (void)field, (void)mark;
    return NextLine(line);
  }
};

struct DirEntry {
  std::string name;
  bool is_dir = false;
};

// How the host names files: one tree with '/' (POSIX), or drive letters and '\' (Windows, where
// the file system ignores letter case itself and a batch file is a DOS one).
enum class PathStyle { kPosix, kWindows };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual PathStyle Style() const = 0;
  virtual bool Exists(const std::string& path) = 0;  // files and directories
  virtual bool CanOpenForReading(const std::string& path) = 0;
  virtual int ReadAll(const std::string& path, std::string& bytes) = 0;
  // A streaming reader of text lines (CR LF or LF; a ^Z ends the text). Null with `err` set on
  // failure.
  virtual std::unique_ptr<LineSource> OpenLines(const std::string& path, int& err) = 0;
  virtual int ReadAt(const std::string& path, int64_t offset, size_t length,
                     std::string& bytes) = 0;
  // In place, never creating the file; a write-protected file gives EACCES.
  virtual int WriteAt(const std::string& path, int64_t offset, std::string_view bytes) = 0;
  virtual int Size(const std::string& path, int64_t& size) = 0;
  // Replaces the file in one step: temporary file in the same directory, flushed, renamed over
  // the original with its permissions kept. A symbolic link is written through to its target.
  // A file without write permission is left alone (EACCES); where no temporary file can be
  // made, a writable file is rewritten in place.
  virtual int WriteAtomic(const std::string& path, std::string_view bytes) = 0;
  // Removes the temporary files that an interrupted WriteAtomic of `path` left behind.
  virtual int RemoveStaleCopies(const std::string& path) = 0;
  virtual int Append(const std::string& path, std::string_view bytes) = 0;  // one write, O_APPEND
  // The door's own records in its current folder (RESTORE.BAT, RESTORE.DAT, SPLBAY.ERR), which
  // other accounts may be able to write to. These are never written through a link nor into a
  // file that is not a plain file of the door's own account with a single name: ELOOP for a link
  // (a symbolic link, a Windows reparse point), EPERM for any other file that is not the door's
  // own; otherwise 0 or the errno value of the failure.
  // ReplaceOwnFile puts a new file in place in one step (written under a temporary name, then
  // renamed over the old one); AppendOwnFile appends in one write, creating the file if missing.
  virtual int ReplaceOwnFile(const std::string& path, std::string_view bytes) = 0;
  virtual int AppendOwnFile(const std::string& path, std::string_view bytes) = 0;
  virtual int CreateExclusive(const std::string& path,
                              std::string_view bytes) = 0;  // EEXIST when there
  virtual int Remove(const std::string& path) = 0;
  virtual int ListDir(const std::string& path, std::vector<DirEntry>& entries) = 0;
  virtual int FreeBytes(const std::string& path, int64_t& bytes) = 0;
  // The path from the root: a relative one is taken from the current folder.
  virtual std::string FullPath(const std::string& path) = 0;
};

// ---- processes and environment --------------------------------------------------------------
inline constexpr char kDiagnosticLogName[] = "SPLBAY.LOG";

class Processes {
 public:
  virtual ~Processes() = default;
  virtual std::optional<std::string> Getenv(const std::string& name) = 0;
  // Runs the sysop's command interpreter interactively on the local terminal and waits for it.
  virtual int RunInteractiveShell() = 0;
  // The BBS asked the door to stop (SIGHUP or SIGTERM): handled like a lost carrier.
  virtual bool TerminationRequested() = 0;
  // One line (without its line end) for the sysop about a failure: on standard error, or in the
  // system log when standard error is the caller's line (inetd hands the door its connection as
  // standard input, output and error), for the caller must never read it. Without a system log
  // to take it (no syslog socket; an event log that refuses it) it goes to SPLBAY.LOG in the
  // current folder, beside SPLBAY.ERR.
  virtual void WriteDiagnostic(const std::string& text) = 0;
};

// ---- local console (the sysop's terminal) ---------------------------------------------------
class Console {
 public:
  virtual ~Console() = default;
  virtual bool Present() const = 0;     // false: no local console at all
  virtual bool IsTerminal() const = 0;  // false: a pipe or file (scripted local session)
  virtual bool Utf8() const = 0;        // CP437 must be shown through its Unicode equivalents
  virtual int Rows() { return 25; }     // the terminal's height now (it may be resized)
  virtual void Write(std::string_view bytes) = 0;
  // One byte typed on the keyboard, waiting at most `timeout_ms`; -1 when none.
  virtual int ReadByte(int timeout_ms) = 0;
  // The keyboard's input has ended for good (a scripted session's file ran out, the terminal
  // went away).
  virtual bool InputEnded() const = 0;
  virtual void Suspend() = 0;  // the terminal's own modes back (shell, program end)
  virtual void Resume() = 0;   // raw mode again
  // Gives the console up for the rest of the run: nothing is written to it or read from it any
  // more (Present() is false). For a caller's session whose standard streams are a log file or
  // the BBS's own terminal, where no sysop is.
  virtual void Release() {}
  // Why the console cannot show the sysop's screen as it should, for the sysop at start (a
  // Windows console without virtual-terminal sequences); empty when it can.
  virtual std::string Limitation() const { return ""; }
};

// ---- caller line (the serial port or the BBS's channel) -------------------------------------
// An inherited line's handle: a descriptor on POSIX, a HANDLE or SOCKET value on Windows, whose
// values are 64 bits wide. What a drop file or -H may name is the system's own range: a POSIX
// descriptor fits an int; a Windows value is held exactly up to 2^53 (the door reads numbers
// through doubles), far beyond any handle Windows gives out.
using LineHandle = int64_t;
#ifdef _WIN32
inline constexpr double kLargestLineHandle = 9007199254740992.0;
inline constexpr size_t kLineHandleDigits = 15;
#else
inline constexpr double kLargestLineHandle = 2147483647.0;
inline constexpr size_t kLineHandleDigits = 9;
#endif

struct LineSettings {
  int port = 1;                 // COM n
  bool fd_mode = false;         // caller on standard input/output
  int flow_control = 3;         // 1 XON/XOFF, 2 RTS/CTS, 3 both, other none
  LineHandle handle = -1;       // an inherited line (-1: open by port or FD mode)
  bool must_be_socket = false;  // the handle was named as a network connection
  // How long a send may wait for a caller who reads nothing before the line counts as lost.
  double stall_limit_seconds = 240;
  // A BBS's socket server to connect to (-S): the line is then a raw TCP connection, no Telnet.
  std::string connect_host;
  int connect_port = 0;
  int screen_rows = 0;  // the caller's height as the BBS gave it (-R); 0 unknown
};

// The device of serial port COM n: the one the sysop names in SPLBAY_COM<n> (`named`), else
// /dev/ttyS<n-1>. The door opens it, and a shell-form RESTORE.BAT sends the tape command's output
// to it.
inline std::string SerialDevicePath(int port, const std::optional<std::string>& named) {
  if (named && !named->empty()) return *named;
  return "/dev/ttyS" + std::to_string(port > 0 ? port - 1 : 0);
}

// What a wait for the caller watches of the line where lines are descriptors: one to poll, and
// what is known without polling.
struct LinePollSource {
  int fd = -1;               // -1: none to poll
  bool ready = false;        // something is there already (buffered input, a hang-up, an end)
  bool modem_lines = false;  // carrier detect is a modem line: poll() does not see it drop
};

// A line that is a network connection speaks Telnet: the line negotiates it, takes the commands
// out of what it receives and doubles every 0xFF it sends; the door sees plain bytes.
class CallerLine {
 public:
  virtual ~CallerLine() = default;
  // Opens the line; returns 0 or errno. In FD mode a line that is not usable gives an error too,
  // and so does an inherited handle that is not open (or not a socket when one is required).
  virtual int Open(const LineSettings& settings) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Sends every byte; false when the line has hung up.
  virtual bool Send(std::string_view bytes) = 0;
  // One received byte, or -1 when none waits. A hang-up is reported by CarrierPresent().
  virtual int ReadByte() = 0;
  virtual bool CarrierPresent() = 0;
  // Drops or raises DTR; on a network connection dropping it ends the connection.
  virtual void SetDtr(bool on) = 0;
  virtual void FlushInput() = 0;
  virtual bool IsNetwork() const = 0;  // a TCP connection (speaking Telnet)
  // The height of the caller's screen as the line learned it (a Telnet client's window-size
  // report, or the size of the terminal the BBS hands over in FD mode); 0 when unknown.
  virtual int ScreenRows() const { return 0; }
  // What Clock::WaitForInput and WaitForHangUp poll on a system whose lines are descriptors;
  // nothing elsewhere (and on the tests' double).
  virtual LinePollSource PollSource() const { return {}; }
};

// The platform the door runs on: the real one in main, doubles in tests.
struct Platform {
  Clock* clock = nullptr;
  FileSystem* files = nullptr;
  Processes* processes = nullptr;
  Console* console = nullptr;
  CallerLine* line = nullptr;
};

extern Platform g_platform;

}  // namespace splbay
