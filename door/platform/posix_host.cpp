/*
 * Builds the door's host platform from its POSIX parts, installing signal handlers first.
 */
#include "door/platform/host_platform.h"
#include "door/platform/posix_platform.h"

namespace splbay {

HostPlatform MakeHostPlatform(bool fd_mode) {
  InstallPosixSignalHandlers();
  HostPlatform host;
  host.clock = MakePosixClock();
  host.files = MakePosixFileSystem();
  host.console = MakePosixConsole(fd_mode);
  // Processes borrow the console and the caller line borrows processes, so this creation order
  // must stay.
  host.processes = MakePosixProcesses(host.console.get());
  host.line = MakePosixCallerLine(host.processes.get());
  return host;
}

}  // namespace splbay
