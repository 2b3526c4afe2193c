#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "door/platform/helpers.h"
#include "door/platform/win_platform.h"

namespace splbay {
namespace {

// SPLBAY.LOG beside SPLBAY.ERR, when the event log will not take a diagnostic either. Appended in
// one write; a reparse point (a link) is not followed.
void AppendToDoorLog(const std::string& text) {
  HANDLE file =
      CreateFileA(kDiagnosticLogName, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now))
    std::strftime(stamp, sizeof stamp, "%m-%d-%Y %H:%M:%S ", local);
  const std::string line = stamp + text + "\r\n";
  DWORD n = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &n, nullptr);
  CloseHandle(file);
}

class WinProcesses : public Processes {
 public:
  WinProcesses(Console* console, bool fd_mode) : console_(console), fd_mode_(fd_mode) {}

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

  // Standard error, unless that is the caller's line: then the Application event log (source
  // "splbay"), or the debugger's output where the event log cannot be written.
  void WriteDiagnostic(const std::string& raw_text) override {
    // Every diagnostic may quote a drop file, a path or an answer: the sysop's terminal, the
    // system log and SPLBAY.LOG get it as printable text.
    const std::string text = PrintableText(raw_text);
    if (!WinStderrIsCallersLine(g_platform.line, fd_mode_)) {
      HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
      const std::string line = text + "\r\n";
      DWORD n = 0;
      if (err != nullptr && err != INVALID_HANDLE_VALUE &&
          WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &n, nullptr) &&
          n == line.size())
        return;
    }
    HANDLE log = RegisterEventSourceA(nullptr, "splbay");
    if (log != nullptr) {
      const char* strings[] = {text.c_str()};
      const bool reported =
          ReportEventA(log, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
      DeregisterEventSource(log);
      if (reported) return;
    }
    OutputDebugStringA(("splbay: " + text + "\n").c_str());
    AppendToDoorLog(text);
  }

 private:
  Console* console_;
  bool fd_mode_;
};

}  // namespace

std::unique_ptr<Processes> MakeWinProcesses(Console* console, bool fd_mode) {
  return std::make_unique<WinProcesses>(console, fd_mode);
}

}  // namespace splbay
