#include "door/app/restore_batch.h"

#include "door/app/app_state.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/platform/error_codes.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"

namespace splbay {
namespace {

bool PlainShellWord(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                 c == '/' || c == '.' || c == '-' || c == '_' || c == '=' || c == ',';
    if (!plain) return false;
  }
  return true;
}

// The device the door itself opens for COM n: SPLBAY_COM<n>, else /dev/ttyS<n-1>.
std::string SerialDeviceFor(const std::string& port_digit) {
  return SerialDevicePath(static_cast<int>(ReadDecimalNumber(port_digit)),
                          g_platform.processes->Getenv("SPLBAY_COM" + port_digit));
}

}  // namespace

std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::optional<std::string> DosBatchWord(const std::string& word) {
  bool quote = false;
  for (char ch : word) {
    unsigned char c = static_cast<unsigned char>(ch);
    // cmd.exe expands % (and ! under delayed expansion) even inside quotes, and a quote cannot
    // stand inside quotes: nothing makes these literal. A control byte could end the line.
    if (c < 0x20 || c == 0x7f || c == '%' || c == '!' || c == '"') return std::nullopt;
    if (c == '&' || c == '^' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')' ||
        c == ' ')
      quote = true;
  }
  return quote ? "\"" + word + "\"" : word;
}

std::string UnwritableBatchText(const RestoreBatchRequest& r) {
  if (r.shell_form) return "";
  for (const std::string& word : {r.tape_path, r.restore_dir, "/V=" + r.volume_text}) {
    if (DosBatchWord(word)) continue;
    std::string shown;
    for (char ch : word) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == 0x7f) {
        static const char kHex[] = "0123456789ABCDEF";
        shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
      } else {
        shown += ch;
      }
    }
    return "RESTORE.BAT: " + shown +
           " cannot be written for cmd.exe (it holds %, !, a double quote or a control byte)";
  }
  return "";
}

std::string RestoreBatchText(const RestoreBatchRequest& r) {
  std::string command;
  std::string line_end;
  if (r.shell_form) {
    // Output and complaints alike go where the caller sees them. A channel the BBS handed over
    // gets them through the tape command's relay: CR LF line ends (and 0xFF doubled for Telnet)
    // for the caller's terminal, on a descriptor of any number, and a caller who hangs up never
    // breaks the restore's pipe. The door script finds this relay and passes the whole batch
    // through it.
    std::string redirect;
    if (r.redirect_to_port) {
      redirect = r.caller_on_fd ? " 2>&1 | TAPE RELAY " + std::to_string(r.caller_descriptor) +
                                      (r.caller_telnet ? " TELNET" : "")
                                : " >" + ShellQuoted(r.serial_device) + " 2>&1";
    }
    const std::string volume = "/V=" + r.volume_text;
    command = "TAPE RESTORE " + ShellQuoted(r.tape_path) + " " + ShellQuoted(r.restore_dir) + " " +
              (PlainShellWord(volume) ? volume : ShellQuoted(volume)) + redirect;
    line_end = "\n";
  } else {
    const std::string redirect = r.redirect_to_port ? " > COM" + r.port_digit + " " : "";
    std::string words[3] = {r.tape_path, r.restore_dir, "/V=" + r.volume_text};
    for (std::string& word : words) {
      std::optional<std::string> written = DosBatchWord(word);
      // The door checks the request before it is confirmed; this is the last guard.
      if (!written) throw DoorError{kErrBadFileName, kLocRestoreBatchName, UnwritableBatchText(r)};
      word = *written;
    }
    command = "TAPE RESTORE " + words[0] + " " + words[1] + " " + words[2] + redirect;
    line_end = "\r\n";
  }
  const std::array<std::string, 6> lines = {r.batch_lines[0], r.batch_lines[1], command,
                                            r.batch_lines[3], r.batch_lines[4], r.batch_lines[5]};
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

RestoreBatchRequest CurrentRestoreBatch() {
  RestoreBatchRequest r;
  r.batch_lines = g_app.settings.batch_lines;
  r.tape_path = g_app.tape_path;
  r.restore_dir = g_app.settings.restore_dir;
  r.volume_text = g_app.volume_text;
  r.redirect_to_port = g_app.settings.redirect_to_port == "Y";
  r.port_digit = g_app.port_digit;
  r.shell_form = g_app.settings.shell_batch;
  r.caller_on_fd = LineIsInherited();
  r.caller_descriptor = g_line.handle >= 0 ? g_line.handle : 1;
  r.caller_telnet = g_platform.line != nullptr && g_platform.line->IsNetwork();
  // On Windows the DOS-form batch can only name a port the door opened by its number: a line the
  // BBS handed over (a socket, a COM handle whose number no drop file gives, standard input and
  // output) has no name there, and "> COM1" would send the tape's output to whatever else is on
  // that port. The output then stays with the batch.
  if (!r.shell_form && r.caller_on_fd && g_platform.files->Style() == PathStyle::kWindows)
    r.redirect_to_port = false;
  // The connection to the BBS's socket server is the door's own and ends with it: nothing of the
  // batch can reach the caller there, and no serial port stands in for it.
  if (!g_line.connect_host.empty()) r.redirect_to_port = false;
  if (r.shell_form && r.redirect_to_port && !r.caller_on_fd) {
    r.serial_device = SerialDeviceFor(g_app.port_digit);
  }
  return r;
}

}  // namespace splbay
