// splbay-tape: the tape command of a Linux board. Volumes are archive files; RESTORE takes the
// words RESTORE.BAT passes to TAPE, catalogue writes TAPELIST.LST from the volumes.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "caller_relay.h"
#include "catalogue_command.h"
#include "door/platform/drive_mapping.h"
#include "dos_names.h"
#include "restore_command.h"
#include "scratch_file.h"
#include "tape_config.h"

namespace {

constexpr const char* kUsage =
    "Usage: splbay-tape [--volumes FOLDER] RESTORE TAPE-PATH RESTORE-FOLDER /V=N\n"
    "       splbay-tape catalogue [--output FILE] [--full] [VOLUMES-FOLDER]\n"
    "       splbay-tape RELAY DESCRIPTOR [TELNET]   (standard input to the caller's line)\n"
    "       splbay-tape --help | --version\n"
    "The volumes folder is --volumes, else $SPLBAY_VOLUMES, else the line \"volumes = FOLDER\"\n"
    "of /etc/splbay/tape.conf (or of the file $SPLBAY_TAPE_CONFIG names). A volume is a file\n"
    "named by its number and an archive ending (7.tar, 0012.tar.gz, 3.zip; splbay-tape(1)\n"
    "lists the endings), or a folder of files named by its number alone (7). catalogue reads\n"
    "only the volumes changed since its last run into the same FILE; --full reads them all.\n";

// A restore that cannot find its volumes folder, or whose settings file is wrong.
constexpr int kNoVolumesFolder = 4;

int Usage(const std::string& why) {
  std::cerr << "splbay-tape: " << why << "\n" << kUsage;
  return 1;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A caller who takes nothing for this long is taken for gone: the restore does not wait on them.
constexpr int kRelayStallSeconds = 60;

// RELAY N [TELNET]. Under the door script, which relays the whole batch to the caller itself
// (SPLBAY_RELAYED set), the bytes go on unchanged to standard output: its relay converts them once.
int RelayMain(const std::vector<std::string>& words) {
  if (words.size() < 2 || words.size() > 3 ||
      (words.size() == 3 && splbay::tape::UpperAscii(words[2]) != "TELNET"))
    return Usage("RELAY takes a descriptor and optionally TELNET");
  const std::string& number = words[1];
  if (number.empty() || number.size() > 9 ||
      number.find_first_not_of("0123456789") != std::string::npos)
    return Usage("RELAY takes a descriptor number, not \"" + number + "\"");
  signal(SIGHUP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  splbay::tape::RelayState state;
  state.telnet = words.size() == 3;
  if (!Env("SPLBAY_RELAYED").empty()) {
    splbay::tape::Relay(0, 1, false, state, kRelayStallSeconds);
  } else {
    splbay::tape::Relay(0, std::stoi(number), true, state, kRelayStallSeconds);
  }
  return 0;
}

// A DOS folder such as C:\RESTORE\ is the folder that SPLBAY_DRIVE_C names, as for the door.
std::string HostFolder(const std::string& folder) {
  std::string rest = folder;
  std::string base;
  if (!splbay::TakeMappedDrive(rest, base,
                               [](const std::string& name) { return Env(name.c_str()); }))
    return folder;
  for (char& c : rest)
    if (c == '\\') c = '/';
  return base == "/" ? base + rest : base + "/" + rest;
}

// Every byte to two places: the restore's output goes where the caller sees it and, for the door
// script, into the report it reads afterwards.
class TeeBuffer : public std::streambuf {
 public:
  TeeBuffer(std::streambuf* a, std::streambuf* b) : a_(a), b_(b) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    a_->sputc(static_cast<char>(c));
    if (b_) b_->sputc(static_cast<char>(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    a_->sputn(s, n);
    if (b_) b_->sputn(s, n);
    return n;
  }
  int sync() override {
    a_->pubsync();
    if (b_) b_->pubsync();
    return 0;
  }

 private:
  std::streambuf* a_;
  std::streambuf* b_;
};

// The volumes folder from the settings file when neither --volumes nor SPLBAY_VOLUMES named one.
// False with the reason in `error` when there is none.
bool FindVolumesFolder(std::string& volumes, std::string& error) {
  if (!volumes.empty()) return true;
  std::string path = Env("SPLBAY_TAPE_CONFIG");
  if (path.empty()) path = splbay::tape::kTapeConfigPath;
  splbay::tape::TapeConfig config;
  if (!splbay::tape::ReadTapeConfig(path, config, error)) return false;
  if (config.volumes.empty()) {
    error = "no volumes folder: name it on a line \"volumes = FOLDER\" in " + path +
            " (or give --volumes FOLDER)";
    return false;
  }
  volumes = config.volumes;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  std::string volumes = Env("SPLBAY_VOLUMES");
  std::string output = "TAPELIST.LST";
  bool full = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--volumes" || a == "--output") && i + 1 < argc) {
      (a == "--volumes" ? volumes : output) = argv[++i];
    } else if (a == "--full") {
      full = true;
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--version") {
      std::cout << "splbay-tape (Spool Bay) " << SPLBAY_VERSION_TEXT << "\n";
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
    std::string error;
    if (!FindVolumesFolder(volumes, error)) {
      std::cerr << "splbay-tape: " << error << "\n";
      return kNoVolumesFolder;
    }
    return splbay::tape::CatalogueCommand(volumes, output, full, std::cerr);
  }
  if (command == "RELAY") return RelayMain(words);
  if (command == "RESTORE") {
    // A caller who hangs up while the restore runs does not stop it; SIGTERM removes the
    // unfinished file before the end.
    splbay::tape::ProtectRestoreFromSignals();
    if (words.size() != 4) return Usage("RESTORE takes a tape path, a folder and /V=N");
    std::string v = splbay::tape::UpperAscii(words[3]);
    if (v.rfind("/V=", 0) != 0) return Usage("the volume is given as /V=N");
    // The door script names a report file: it learns from it whether the restore was done.
    std::ofstream report;
    if (std::string path = Env("SPLBAY_TAPE_REPORT"); !path.empty())
      report.open(path, std::ios::binary | std::ios::app);
    TeeBuffer tee(std::cout.rdbuf(), report.is_open() ? report.rdbuf() : nullptr);
    std::ostream out(&tee);
    std::string error;
    int code;
    if (!FindVolumesFolder(volumes, error)) {
      out << "splbay-tape: " << error << "\r\n";
      code = kNoVolumesFolder;
    } else {
      splbay::tape::RestoreRequest r{words[1], HostFolder(words[2]), words[3].substr(3), volumes};
      code = splbay::tape::RestoreCommand(r, out);
    }
    out.flush();
    if (report.is_open()) report << "exit " << code << "\n" << std::flush;
    return code;
  }
  return Usage("unknown command " + words[0]);
}
