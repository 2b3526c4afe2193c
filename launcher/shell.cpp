#include "shell.h"

#ifndef _WIN32  // Windows: RunInterpreter is in win_run_interpreter.cpp
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <new>
#include <string_view>

namespace shell {
namespace {

constexpr int kIllegalFunctionCall = 5;
constexpr int kOutOfMemory = 7;

#ifdef _WIN32
constexpr const char* kFallbackInterpreter = "cmd.exe";
constexpr const char* kFallbackSwitch = "/C";
#else
constexpr const char* kFallbackInterpreter = "/bin/sh";
constexpr const char* kFallbackSwitch = "-c";
#endif

#ifndef _WIN32

// The DOS error number closest to what the system reported. A refused access
// is 75 here where the door says 70 (door/platform/door_error.cpp): SHELL
// shares no code with the door, and its default messages have a row for 75
// but none for 70.
int ErrorNumberOf(int system_error) {
  switch (system_error) {
    case ENOENT:
      return 53;
    case ENOTDIR:
    case ELOOP:
      return 76;
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case ENOEXEC:
      return 75;
    case ENOMEM:
    case EAGAIN:
      return kOutOfMemory;
    case EMFILE:
    case ENFILE:
      return 67;
    case E2BIG:
      return kIllegalFunctionCall;
    default:
      return 57;
  }
}

// While the child runs, Ctrl-C and Ctrl-\ belong to it; the launcher itself
// must survive them to end with its own exit code.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &saved_int_);
    ::sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~InterruptsIgnored() { Restore(); }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

  // Also called in the child, before exec: only sigaction, which is safe there.
  void Restore() const {
    ::sigaction(SIGINT, &saved_int_, nullptr);
    ::sigaction(SIGQUIT, &saved_quit_, nullptr);
  }

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

#endif  // !_WIN32

}  // namespace

std::string CommandLineOf(const std::vector<std::string>& arguments) {
  std::string command;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) command += ' ';
    command += arguments[i];
  }
  command.erase(0, command.find_first_not_of(' '));
  return command;
}

std::vector<std::string> InterpreterArguments(const char* comspec, const std::string& command) {
  // An empty COMSPEC counts as none, as removing it with SET leaves it.
  const bool has_comspec = comspec != nullptr && *comspec != '\0';
  std::vector<std::string> arguments{has_comspec ? comspec : kFallbackInterpreter};
  if (!command.empty()) {
    arguments.push_back(has_comspec ? "/C" : kFallbackSwitch);
    arguments.push_back(command);
  }
  return arguments;
}

#ifndef _WIN32
void RunInterpreter(const std::vector<std::string>& interpreter_arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : interpreter_arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec
  // closes it unwritten.
  int report[2];
  if (::pipe(report) != 0) throw ShellError{ErrorNumberOf(errno)};
  ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(report[1], F_SETFD, FD_CLOEXEC);

  InterruptsIgnored interrupts;
  pid_t child = ::fork();
  if (child == 0) {
    interrupts.Restore();
    ::close(report[0]);
    ::execv(argv[0], argv.data());
    int exec_error = errno;
    ssize_t ignored = ::write(report[1], &exec_error, sizeof exec_error);
    (void)ignored;
    ::_exit(127);
  }
  int fork_error = errno;
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    throw ShellError{ErrorNumberOf(fork_error)};
  }

  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof exec_error)) throw ShellError{ErrorNumberOf(exec_error)};
}
#endif  // !_WIN32

void ShowDefaultMessage(int number, std::ostream& screen) {
  std::string_view message;
  switch (number) {
    case 5:
      message = "Illegal function call";
      break;
    case 7:
      message = "Out of memory";
      break;
    case 53:
      message = "File not found";
      break;
    case 57:
      message = "Device I/O error";
      break;
    case 67:
      message = "Too many files";
      break;
    case 75:
      message = "Path/File access error";
      break;
    case 76:
      message = "Path not found";
      break;
    default:
      message = "Unprintable error";
      break;
  }
  screen << message << '\n';
}

void RunShell(const std::vector<std::string>& arguments, const char* comspec,
              std::ostream& screen) {
  // Flushed before the child starts, so the child's output follows it.
  screen << "  HOP-RUN Being Used \n" << std::flush;
  int error_number = 0;
  try {
    const std::string command = CommandLineOf(arguments);
    if (command.size() > kLongestCommand) throw ShellError{kIllegalFunctionCall};
    RunInterpreter(InterpreterArguments(comspec, command));
  } catch (const ShellError& error) {
    error_number = error.number;
  } catch (const std::bad_alloc&) {
    error_number = kOutOfMemory;
  }
  if (error_number != 0) ShowDefaultMessage(error_number, screen);
  screen.flush();
}

}  // namespace shell
