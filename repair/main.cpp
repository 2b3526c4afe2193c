// BAYMEND: run in the folder that holds the tape software's new TAPELIST.LST.
// The screen is cleared only when standard output is a terminal, so a
// redirected run records just the removed frames and any message.
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "baymend.h"

namespace {

constexpr const char kUsage[] =
    "Usage: baymend\n"
    "       baymend --help | --version\n"
    "\n"
    "Run in the folder that holds TAPELIST.LST, the tape software's boxed directory listing:\n"
    "turns it into the catalogue the door reads (a header line and a size line per volume, one\n"
    "line per file). The listing as it was is kept as TAPELIST.OLD; the catalogue is written as\n"
    "TAPELIST.$$$ first and takes the name TAPELIST.LST when complete. The boxed frames it\n"
    "removes are shown as it goes. Takes no other arguments; baymend(1) shows the listing's "
    "shape.\n";

}  // namespace

int main(int argc, char** argv) {
  // The conversion takes no arguments; asking for help must never convert anything.
  if (argc > 1) {
    if (std::strcmp(argv[1], "--version") == 0) {
      std::cout << "baymend (Spool Bay) " << SPLBAY_VERSION_TEXT << "\n";
      return 0;
    }
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    (help ? std::cout : std::cerr) << kUsage;
    return help ? 0 : 1;
  }
  int volumes = 0;
  const int status = baymend::RunBaymend(".", std::cout, ::isatty(STDOUT_FILENO) == 1, &volumes);
  if (status == 0) baymend::ShowOutcome(volumes, std::cout);
  return status;
}
