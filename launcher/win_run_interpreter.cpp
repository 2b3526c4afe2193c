// SHELL on Windows: the interpreter started with CreateProcess on the launcher's own console.
#include <windows.h>

#include <string>
#include <vector>

#include "shell.h"

namespace shell {
namespace {

constexpr int kOutOfMemory = 7;

int ErrorNumberOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return 53;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return 76;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BAD_EXE_FORMAT:
      return 75;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    case ERROR_TOO_MANY_OPEN_FILES:
      return 67;
    case ERROR_FILENAME_EXCED_RANGE:
      return 5;
    default:
      return 57;
  }
}

// The interpreter's command line: its path quoted, then "/C" and the command exactly as given,
// since the interpreter takes everything after /C as its command, quotes included.
std::string CommandLine(const std::vector<std::string>& interpreter_arguments) {
  std::string line = "\"" + interpreter_arguments.front() + "\"";
  for (size_t i = 1; i < interpreter_arguments.size(); ++i) line += " " + interpreter_arguments[i];
  return line;
}

}  // namespace

void RunInterpreter(const std::vector<std::string>& interpreter_arguments) {
  std::string line = CommandLine(interpreter_arguments);
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // While the child runs, Ctrl-C and Ctrl-Break belong to it; the launcher itself must survive
  // them to end with its own exit code.
  SetConsoleCtrlHandler(nullptr, TRUE);
  // The interpreter is found the way the command line would find it: the application name is
  // left to CreateProcess, which searches the folders of PATH for a bare name such as cmd.exe.
  BOOL started = CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &process);
  DWORD error = started ? ERROR_SUCCESS : GetLastError();
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  SetConsoleCtrlHandler(nullptr, FALSE);
  if (!started) throw ShellError{ErrorNumberOf(error)};
}

}  // namespace shell
