// SHELL: everything after the program name is the command to run. The exit
// code is 0 whatever the command returns and whatever goes wrong, so a batch
// file's error-level tests see only what comes after it.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "shell.h"

namespace {

constexpr const char kUsage[] =
    "Usage: splbay-shell [COMMAND [ARGUMENTS...]]\n"
    "       splbay-shell --help | --version\n"
    "\n"
    "Runs COMMAND, upper-cased, through a second command interpreter and ends with exit code 0\n"
    "whatever the command returns, so a batch file goes on with its next line. Without a\n"
    "command the interpreter stays until it is left. The interpreter is the program COMSPEC\n"
    "names, else /bin/sh (cmd.exe on Windows).\n";

}  // namespace

int main(int argc, char** argv) {
  // A lone --help or --version is the launcher's own; anything else is a command to run.
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "splbay-shell (Spool Bay) " << SPLBAY_VERSION_TEXT << "\n";
    return 0;
  }
  std::vector<std::string> arguments(argv + 1, argv + argc);
  shell::RunShell(arguments, std::getenv("COMSPEC"), std::cout);
  return 0;
}
