#include <cstdlib>
#include <string>
#include <vector>

#include "door/display/sys/win_platform.h"

namespace splbay {
namespace {

class WinProcesses : public Processes {
 public:
  explicit WinProcesses(Console* console) : console_(console) {}

  std::optional<std::string> Getenv(const std::string& name) override {
    DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (size == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    std::string value(size, '\0');
    DWORD n = GetEnvironmentVariableA(name.c_str(), value.data(), size);
    value.resize(n);
    return value;
  }

  // The sysop's command interpreter (%COMSPEC%, else cmd.exe) on the door's own console. The
  // caller's socket or port is not inherited: the door opened it without inheritance.
  int RunInteractiveShell() override {
    if (console_ == nullptr || !console_->Present()) return -1;
    std::string program = Getenv("COMSPEC").value_or("");
    if (program.empty()) program = "cmd.exe";
    std::string command_line = "\"" + program + "\"";
    std::vector<char> writable(command_line.begin(), command_line.end());
    writable.push_back('\0');
    console_->Suspend();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    int status = -1;
    // Ctrl-C in the shell belongs to the shell, not to the door waiting for it.
    SetConsoleCtrlHandler(nullptr, TRUE);
    if (CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process)) {
      WaitForSingleObject(process.hProcess, INFINITE);
      DWORD code = 0;
      if (GetExitCodeProcess(process.hProcess, &code)) status = static_cast<int>(code);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
    SetConsoleCtrlHandler(nullptr, FALSE);
    console_->Resume();
    return status;
  }

  bool TerminationRequested() override { return WinStopRequested(); }

 private:
  Console* console_;
};

}  // namespace

std::unique_ptr<Processes> MakeWinProcesses(Console* console) {
  return std::make_unique<WinProcesses>(console);
}

}  // namespace splbay
