// SPLBAY: the tape library's catalogue as a BBS door.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "door/app/main_menu.h"
#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/drop_format.h"
#include "door/io/error_report.h"
#include "door/io/sysop_key_table.h"
#include "door/platform/door_error.h"
#include "door/platform/helpers.h"
#include "door/platform/host_platform.h"
#include "door/platform/platform.h"
#include "door/platform/version.h"
#include "door/session/command_line.h"
#include "door/session/start_door.h"

namespace {

// Up to the list of drop files; the list comes from the table of formats.
constexpr const char kUsageHead[] =
    "Usage: splbay CONFIG [FD | -H n | -S [HOST:]PORT [-W n] [-R n]] [-D path] [-C charset]\n"
    "                     [--sysop-shell] [/n | *n | %IRQ%]\n"
    "       splbay CONFIG LOCAL [--sysop-shell]\n"
    "       splbay /LOCAL\n"
    "       splbay --help | --version | --keys\n"
    "\n"
    "The tape library's catalogue as a BBS door. CONFIG is the door's configuration file:\n";
// Follows the drop-file paragraph in UsageText: the switches one by one, then how DOOR32.SYS, the
// COM port, the charset variable and the exit codes behave.
constexpr const char kUsageTail[] =
    "\n"
    "  CONFIG      the configuration file\n"
    "  FD          the caller is on standard input and output (the sysop's screen is /dev/tty)\n"
    "  LOCAL       a local session: the sysop at the keyboard, no caller line\n"
    "  /LOCAL      a local session with the settings of SPLBAY.CFG in the current folder\n"
    "  /n, *n      interrupt line n of the serial port (%IRQ%: from the environment variable IRQ)\n"
    "  -H n        the caller is on inherited descriptor n (a socket speaks Telnet)\n"
    "  -D path     the drop file, instead of line 1 of CONFIG\n"
    "  -C charset  the caller's terminal: cp437, utf-8 or auto (found out; the default)\n"
    "  -S [HOST:]PORT  connect to the BBS's socket server that carries the caller (raw bytes,\n"
    "              no Telnet; no sysop's screen); HOST is 127.0.0.1 unless named\n"
    "  -W n, -R n  the caller's screen width and height as the BBS gives them\n"
    "  --sysop-shell  the sysop's shell key (F5) works; off by default, so that a door started\n"
    "              on the BBS's own terminal never gives the caller a shell\n"
    "  --help      this text\n"
    "  --version   the door's version\n"
    "  --keys      the sysop's keys and the terminal sequences the door takes for each\n"
    "\n"
    "DOOR32.SYS comm type 2 puts the caller on the socket its line 2 names (FD when the BBS runs\n"
    "the door on a pseudo-terminal and writes -1 there). The serial port COM n\n"
    "is the device in SPLBAY_COM<n>, else /dev/ttyS<n-1>. SPLBAY_CALLER_CHARSET is -C's value\n"
    "when the switch is not given. Exit codes: 254 the caller left the door, 255 a restore was\n"
    "requested, 62 or 1 the caller logged off, 2 a fatal error (SPLBAY.ERR says which), 0\n"
    "otherwise. On Linux a BBS starts splbay-door instead, which carries a restore request out\n"
    "(splbay-door(1)).\n";

// Head, then a paragraph built at run time so that its list of drop files is whatever
// DropFormatNames gives, wrapped by WrapWords to 90 columns with a newline after each wrapped
// line, then the tail.
std::string UsageText() {
  std::string text = kUsageHead;
  const std::string paragraph = "line 1 the drop file (" + splbay::DropFormatNames() +
                                "), lines 2-4 the board's and the sysop's names, then the door's "
                                "own settings.";
  for (const std::string& line : splbay::WrapWords(paragraph, 90)) text += line + "\n";
  return text + kUsageTail;
}

// --help and --version answer on standard output and end the program; so does a bare "splbay",
// which has nothing to run.
bool AnsweredInfoRequest(int argc, char** argv) {
  // With no arguments at all the usage goes to standard output and main returns 0.
  if (argc < 2) {
    std::fputs(UsageText().c_str(), stdout);
    return true;
  }
  // Every argument is looked at, not only the first, so "splbay CONFIG --version" also answers;
  // the first of the three flags met from the left decides.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(UsageText().c_str(), stdout);
      return true;
    }
    if (arg == "--version") {
      // "-CMS": the edition for the Colorado Memory Systems tape software.
      std::printf("splbay (Spool Bay) %s\n", splbay::kDoorVersionName);
      return true;
    }
    if (arg == "--keys") {
      std::fputs(splbay::SysopKeysText().c_str(), stdout);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace splbay;
  if (AnsweredInfoRequest(argc, argv)) return 0;
  // The arguments are joined again with single blanks because ParseCommandLine takes one string; a
  // blank inside one argument then looks the same as the blank between two.
  std::string words;
  for (int i = 1; i < argc; ++i) {
    if (!words.empty()) words += ' ';
    words += argv[i];
  }
  const CommandLine command_line = ParseCommandLine(words);

  // host owns the clock, files, processes, console and line; g_platform below only holds their raw
  // pointers, so host has to live until main returns.
  HostPlatform host = MakeHostPlatform(command_line.fd);
  // A BBS that carries the caller on its socket server starts the door on its own terminal or on
  // none: there is no sysop's screen to draw.
  if (command_line.socket_server) host.console->Release();
  g_platform = Platform{host.clock.get(), host.files.get(), host.processes.get(),
                        host.console.get(), host.line.get()};

  // RunDoor reads g_start.command_line.text later to tell a /LOCAL start, so the parsed command
  // line is stored here after the reset and before the door runs.
  ResetState();
  g_start.command_line = command_line;
  LocalScreenStart();
  // A console with some limitation reports it once, as a diagnostic prefixed "splbay: ", before
  // the session starts.
  if (const std::string why = host.console ? host.console->Limitation() : ""; !why.empty())
    host.processes->WriteDiagnostic("splbay: " + why);

  int exit_code = 0;
  // The inner handlers turn a failure into ReportError with a BASIC-style error number (7 for
  // memory, 5 for a refused library call); the outer catch takes ProgramEnd, which carries the
  // exit code, whether it comes from RunDoor or from inside a handler. If no ProgramEnd arrives,
  // the exit code stays 0.
  try {
    try {
      RunDoor();
    } catch (const DoorError& error) {
      ReportError(error.number, error.location, error.detail);
    } catch (const std::bad_alloc&) {
      ReportError(7, 0, "out of memory");
    } catch (const std::exception& error) {
      // A library routine refused its arguments: what BASIC called an illegal function call.
      ReportError(5, 0, error.what());
    }
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  // Reached on every path that leaves the try blocks, so the local screen is restored and the
  // caller's line closed whatever the exit code.
  LocalScreenEnd();
  host.line->Close();
  return exit_code;
}
