// The real platform on Windows: Win32 files, clock, processes, the sysop's console and the
// caller's line (an inherited socket or COM handle, or a COM port the door opens).
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <cstdint>
#include <memory>

#include "door/platform/platform.h"

namespace splbay {

// Close, Ctrl-C and Ctrl-Break on the console are the BBS (or the sysop) asking the door to stop.
void InstallWinControlHandler();
bool WinStopRequested();

// The errno value the door's error table knows for a Windows error code.
int ErrnoForWinError(DWORD error);

std::unique_ptr<Clock> MakeWinClock();
std::unique_ptr<FileSystem> MakeWinFileSystem();
std::unique_ptr<Console> MakeWinConsole(bool fd_mode);
// `fd_mode`: the caller is on standard input/output (so maybe on standard error too).
std::unique_ptr<Processes> MakeWinProcesses(Console* console, bool fd_mode);
std::unique_ptr<CallerLine> MakeWinCallerLine(Processes* processes);

// What the clock's wait watches of the caller line and the console: an event handle to wait on
// (null: none) and whether something is there already (buffered input, a hang-up, an end).
struct WinWaitSource {
  HANDLE event = nullptr;
  bool ready = false;
  bool poll_only = false;  // nothing signals (a pipe, a COM port without events): look often
};
WinWaitSource WinLineWaitSource(const CallerLine* line);
WinWaitSource WinKeyboardWaitSource(const Console* console);
// What a pause watches of the caller line: an event that a hang-up signals, and `ready` once the
// line is known to have hung up. Bytes the caller types may signal the event too; they never set
// `ready`, and after a look here they do not signal it again until the line is read.
WinWaitSource WinLineHangUpSource(CallerLine* line);
// Standard error is the caller's line (its socket or port, or in FD mode the caller's standard
// output), so a sysop's diagnostic must go elsewhere.
bool WinStderrIsCallersLine(const CallerLine* line, bool fd_mode);

}  // namespace splbay
