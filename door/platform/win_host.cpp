/*
 * Installs the control handler, then builds the Windows host in order: processes take the console,
 * and the caller line takes processes.
 */
#include "door/platform/host_platform.h"
#include "door/platform/win_platform.h"

namespace splbay {

HostPlatform MakeHostPlatform(bool fd_mode) {
  InstallWinControlHandler();
  HostPlatform host;
  host.clock = MakeWinClock();
  host.files = MakeWinFileSystem();
  host.console = MakeWinConsole(fd_mode);
  host.processes = MakeWinProcesses(host.console.get(), fd_mode);
  host.line = MakeWinCallerLine(host.processes.get());
  return host;
}

}  // namespace splbay
