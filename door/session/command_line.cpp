#include "door/session/command_line.h"

#include <vector>

#include "door/line/caller_charset.h"
#include "door/platform/error_codes.h"
#include "door/platform/helpers.h"

namespace splbay {
namespace {

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  for (int i = 1; i <= WordCount(s); ++i) words.push_back(NthWord(s, i));
  return words;
}

bool IsDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// An interrupt-line switch: "/" or "*" followed by digits or by %IRQ%.
bool IsIrqWord(const std::string& upper_word) {
  if (upper_word.size() < 2 || (upper_word[0] != '/' && upper_word[0] != '*')) return false;
  std::string rest = upper_word.substr(1);
  return rest == "%IRQ%" || IsDigits(rest.substr(0, 1));
}

constexpr char kSysopShellSwitch[] = "--SYSOP-SHELL";

bool IsSwitchWord(const std::string& upper_word) {
  return upper_word == "LOCAL" || upper_word == "/LOCAL" || upper_word == "FD" ||
         upper_word == kSysopShellSwitch || IsIrqWord(upper_word);
}

// Switches that take the next word as their value.
bool IsValueSwitch(const std::string& upper_word) {
  return upper_word == "-H" || upper_word == "-D" || upper_word == "-C" || upper_word == "-S" ||
         upper_word == "-W" || upper_word == "-R";
}

// -S PORT or -S HOST:PORT: a BBS's socket server that carries the caller. A port alone is on
// this machine (127.0.0.1): the door reaches out to another host only when the sysop names it.
// The word alone tells the host that the caller is not on its terminal, even when the value is
// refused.
std::optional<std::string> TakeSocketServer(const std::string& value, CommandLine& line) {
  line.socket_server = true;
  const size_t colon = value.rfind(':');
  std::string host = colon == std::string::npos ? "127.0.0.1" : value.substr(0, colon);
  const std::string port = colon == std::string::npos ? value : value.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  const bool port_ok = IsDigits(port) && port.size() <= 5 && ReadDecimalNumber(port) >= 1 &&
                       ReadDecimalNumber(port) <= 65535;
  if (!port_ok || host.empty()) return "-S needs PORT or HOST:PORT (a port 1-65535): " + value;
  line.connect_host = host;
  line.connect_port = static_cast<int>(ReadDecimalNumber(port));
  return std::nullopt;
}

// -W COLS, -R ROWS: the caller's screen as the BBS knows it; 0 when the value is no size.
int ScreenSize(const std::string& value) {
  if (!IsDigits(value) || value.size() > 3 || ReadDecimalNumber(value) < 1) return 0;
  return static_cast<int>(ReadDecimalNumber(value));
}

// A switch and its value; why the value does not fit, if it does not.
std::optional<std::string> TakeValueSwitch(const std::string& w, const std::string& value,
                                           CommandLine& line) {
  if (w == "-D") line.drop_file_path = value;
  if (w == "-S") return TakeSocketServer(value, line);
  if (w == "-R" || w == "-W") {
    const int size = ScreenSize(value);
    if (size == 0) return w + " needs a number from 1 to 999: " + value;
    if (w == "-R") line.screen_rows = size;  // the door's screens are 80 columns wide
  }
  if (w == "-C") {
    if (!ParseCallerCharset(value)) return "-C needs cp437, utf-8 or auto: " + value;
    line.caller_charset = value;
  }
  if (w == "-H") {
    // Any descriptor (or Windows handle) number, nothing that overflows.
    if (!IsDigits(value) || value.size() > kLineHandleDigits)
      return "-H needs a descriptor number: " + value;
    line.handle = static_cast<LineHandle>(ReadDecimalNumber(value));
    line.handle_origin = "-H " + value;
  }
  return std::nullopt;
}

}  // namespace

CommandLine ParseCommandLine(const std::string& text) {
  CommandLine line;
  line.text = TrimLeft(text);
  const std::vector<std::string> words = Words(line.text);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string w = UpperCase(words[i]);
    if (IsValueSwitch(w)) {
      const std::string value = i + 1 < words.size() ? words[++i] : "";
      // The first refusal is the one reported; the words after it are still read, so that the
      // host is set up as they ask and the refusal reaches the sysop's screen.
      const std::optional<std::string> why = TakeValueSwitch(w, value, line);
      if (why && !line.refusal)
        line.refusal = DoorError{kErrIllegalFunctionCall, kLocStartDoor, *why};
      continue;
    }
    if (w == "LOCAL" || w == "/LOCAL") line.local_start = true;
    if (w == "FD") line.fd = true;
    if (w == kSysopShellSwitch) line.sysop_shell = true;
    // The interrupt-line switches ("/5", "*%IRQ%") name a UART's interrupt, which a serial
    // device here does not have: they are taken as switches and their value left alone.
    if (!IsSwitchWord(w) && line.config_path.empty()) line.config_path = Trim(words[i]);
  }
  return line;
}

}  // namespace splbay
