// SHELL: runs its own command line through a second command interpreter, so
// a batch file that starts another batch file through it carries on after.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace shell {

// The one error type of the launcher: a run-time error number.
struct ShellError {
  int number;
};

// The longest command the interpreter's command tail takes after "/C ".
inline constexpr std::size_t kLongestCommand = 124;

// The command: the arguments joined by single blanks, leading blanks
// removed. Letters keep their case; the interpreters of this system tell
// upper from lower case.
std::string CommandLineOf(const std::vector<std::string>& arguments);

// The interpreter's argument list, its own path first: the program named by
// `comspec` with "/C" and the command, or /bin/sh with "-c" and the command
// when `comspec` is null or empty. An empty command starts the interpreter
// on its own, to stay until the user leaves it.
std::vector<std::string> InterpreterArguments(const char* comspec, const std::string& command);

// Starts the interpreter as a child and waits for it to end; its exit status
// is not passed on. Throws ShellError when it cannot be started.
void RunInterpreter(const std::vector<std::string>& interpreter_arguments);

// The whole program: the announcement on `screen`, the command run, and a
// run-time error shown with its default message.
void RunShell(const std::vector<std::string>& arguments, const char* comspec, std::ostream& screen);

void ShowDefaultMessage(int number, std::ostream& screen);

}  // namespace shell
