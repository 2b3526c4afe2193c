// The real platform: POSIX files, clock, processes, the sysop's terminal and the caller's line.
#pragma once

#include <memory>

#include "door/platform/platform.h"

namespace splbay {

// Installs the handlers (SIGHUP/SIGTERM/SIGINT ask the door to stop, SIGPIPE is ignored).
void InstallPosixSignalHandlers();
// Called from those handlers (async-signal-safe): wakes a Clock::WaitForInput in progress.
void PosixWakeFromSignal();
// One of those signals has come: whatever waits must give up.
bool PosixTerminationRequested();

std::unique_ptr<Clock> MakePosixClock();
std::unique_ptr<FileSystem> MakePosixFileSystem();
// `fd_mode`: the caller is on standard input/output, so the sysop's terminal is /dev/tty.
std::unique_ptr<Console> MakePosixConsole(bool fd_mode);
std::unique_ptr<Processes> MakePosixProcesses(Console* console);
std::unique_ptr<CallerLine> MakePosixCallerLine(Processes* processes);

// What the POSIX clock's wait watches of the console: the same as of the caller line
// (CallerLine::PollSource).
using PosixWaitSource = LinePollSource;
PosixWaitSource PosixKeyboardWaitSource(const Console* console);
// The sysop's terminal for a shell (-1: none).
int PosixTerminalFd(const Console* console);

}  // namespace splbay
