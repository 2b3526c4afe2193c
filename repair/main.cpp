// BAYMEND: run in the folder that holds the tape software's new TAPELIST.LST.
// The screen is cleared only when standard output is a terminal, so a
// redirected run records just the removed frames and any message.
#include <unistd.h>

#include <iostream>

#include "baymend.h"

int main() {
  return baymend::RunBaymend(".", std::cout, ::isatty(STDOUT_FILENO) == 1);
}
