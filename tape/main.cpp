// splbay-tape: the tape command of a Linux board. Volumes are archive files; RESTORE takes the
// words RESTORE.BAT passes to TAPE, catalogue writes TAPELIST.LST from the volumes.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "catalogue_command.h"
#include "dos_names.h"
#include "restore_command.h"

namespace {

constexpr const char* kUsage =
    "usage: splbay-tape [--volumes FOLDER] RESTORE TAPE-PATH RESTORE-FOLDER /V=N\n"
    "       splbay-tape catalogue [--output FILE] [VOLUMES-FOLDER]\n"
    "The volumes folder is --volumes, else $SPLBAY_VOLUMES.\n";

int Usage(const std::string& why) {
  std::cerr << "splbay-tape: " << why << "\n" << kUsage;
  return 1;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A DOS folder such as C:\RESTORE\ is the folder that SPLBAY_DRIVE_C names, as for the door.
std::string HostFolder(const std::string& folder) {
  if (folder.size() < 2 || folder[1] != ':') return folder;
  char letter = static_cast<char>(folder[0] & ~0x20);
  if (letter < 'A' || letter > 'Z') return folder;
  std::string base = Env((std::string("SPLBAY_DRIVE_") + letter).c_str());
  if (base.empty()) return folder;
  std::string rest = folder.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  return base + "/" + rest;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  std::string volumes = Env("SPLBAY_VOLUMES");
  std::string output = "TAPELIST.LST";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--volumes" || a == "--output") && i + 1 < argc) {
      (a == "--volumes" ? volumes : output) = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      words.push_back(a);
    }
  }
  if (words.empty()) return Usage("no command");
  const std::string command = splbay::tape::UpperAscii(words[0]);
  if (command == "CATALOGUE" || command == "CATALOG") {
    if (words.size() > 2) return Usage("catalogue takes one volumes folder");
    if (words.size() == 2) volumes = words[1];
    if (volumes.empty()) return Usage("no volumes folder (--volumes or SPLBAY_VOLUMES)");
    return splbay::tape::CatalogueCommand(volumes, output, std::cerr);
  }
  if (command == "RESTORE") {
    if (words.size() != 4) return Usage("RESTORE takes a tape path, a folder and /V=N");
    std::string v = splbay::tape::UpperAscii(words[3]);
    if (v.rfind("/V=", 0) != 0) return Usage("the volume is given as /V=N");
    if (volumes.empty()) return Usage("no volumes folder (--volumes or SPLBAY_VOLUMES)");
    splbay::tape::RestoreRequest r{words[1], HostFolder(words[2]), words[3].substr(3), volumes};
    int code = splbay::tape::RestoreCommand(r, std::cout);
    std::cout.flush();
    return code;
  }
  return Usage("unknown command " + words[0]);
}
