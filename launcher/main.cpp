// SHELL: everything after the program name is the command to run. The exit
// code is 0 whatever the command returns and whatever goes wrong, so a batch
// file's error-level tests see only what comes after it.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "shell.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  shell::RunShell(arguments, std::getenv("COMSPEC"), std::cout);
  return 0;
}
