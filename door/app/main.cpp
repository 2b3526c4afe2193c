// SPLBAY: the tape library's catalogue as a BBS door.
#include <exception>
#include <new>
#include <string>

#include "door/app/main_menu.h"
#include "door/display/error_report.h"
#include "door/display/local_screen.h"
#include "door/display/sys/door_error.h"
#include "door/display/sys/helpers.h"
#include "door/display/sys/posix_platform.h"
#include "door/state.h"

int main(int argc, char** argv) {
  using namespace splbay;
  std::string command_line;
  bool fd_mode = false;
  for (int i = 1; i < argc; ++i) {
    if (!command_line.empty()) command_line += ' ';
    command_line += argv[i];
    if (UpperCase(argv[i]) == "FD") fd_mode = true;
  }

  InstallPosixSignalHandlers();
  auto clock = MakePosixClock();
  auto files = MakePosixFileSystem();
  auto console = MakePosixConsole(fd_mode);
  auto processes = MakePosixProcesses(console.get());
  auto line = MakePosixCallerLine(processes.get());
  platform = Platform{clock.get(), files.get(), processes.get(), console.get(), line.get()};

  ResetState();
  ResetLocalScreen();
  kit.command_line = TrimLeft(command_line);
  LocalScreenStart();

  int exit_code = 0;
  try {
    try {
      RunDoor();
    } catch (const DoorError& error) {
      ReportError(error.number, error.location, error.detail);
    } catch (const std::bad_alloc&) {
      ReportError(7, 0, "out of memory");
    } catch (const std::exception& error) {
      // A library routine refused its arguments: what BASIC called an illegal function call.
      ReportError(5, 0, error.what());
    }
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  LocalScreenEnd();
  line->Close();
  return exit_code;
}
