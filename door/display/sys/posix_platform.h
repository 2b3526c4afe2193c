// The real platform: POSIX files, clock, processes, the sysop's terminal and the caller's line.
#pragma once

#include <memory>

#include "door/display/sys/platform.h"

namespace splbay {

// Set from signal handlers: SIGHUP, SIGTERM or SIGINT arrived.
bool PosixTerminationRequested();
// Installs the handlers (SIGHUP/SIGTERM/SIGINT set the flag, SIGPIPE is ignored).
void InstallPosixSignalHandlers();

std::unique_ptr<Clock> MakePosixClock();
std::unique_ptr<FileSystem> MakePosixFileSystem();
// `fd_mode`: the caller is on standard input/output, so the sysop's terminal is /dev/tty.
std::unique_ptr<Console> MakePosixConsole(bool fd_mode);
std::unique_ptr<Processes> MakePosixProcesses(Console* console);
std::unique_ptr<CallerLine> MakePosixCallerLine(Processes* processes);

}  // namespace splbay
