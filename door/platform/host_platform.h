// The real platform of the system the door is built for: POSIX (posix_host.cpp) or Windows
// (win_host.cpp). main() makes it once and hands its parts to `platform`.
#pragma once

#include <memory>

#include "door/platform/platform.h"

namespace splbay {

struct HostPlatform {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<Console> console;
  std::unique_ptr<Processes> processes;
  std::unique_ptr<CallerLine> line;
};

// Installs the BBS's ways of stopping the door (signals, or the console's control events) and
// makes every part. `fd_mode`: the caller is on standard input/output, not the sysop's console.
HostPlatform MakeHostPlatform(bool fd_mode);

}  // namespace splbay
