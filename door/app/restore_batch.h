// The text of RESTORE.BAT: the DOS batch file for a DOS board, or its shell form for a board on
// Linux (a configuration file whose lines end in LF alone).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace splbay {

struct RestoreBatchRequest {
  std::array<std::string, 6> batch_lines;  // configuration lines 13 to 18 as they stand
  std::string tape_path;                   // \UTIL\LIST.COM, or *.* for a whole volume
  std::string restore_dir;
  std::string volume_text;
  bool redirect_to_port = false;
  std::string port_digit;   // COM n of the caller (DOS form)
  bool shell_form = false;  // LF line ends, words quoted for /bin/sh
  // The caller is on a channel the BBS handed over (FD mode, an inherited socket or handle), not
  // a serial device the door opens: the tape output goes to the batch's own output.
  bool caller_on_fd = false;
  // That channel's descriptor in the batch (1 for FD mode's standard output, else the inherited
  // one), and whether it is a network connection speaking Telnet.
  int64_t caller_descriptor = 1;
  bool caller_telnet = false;
  std::string serial_device;  // the caller's serial device (shell form, direct mode)
};

// A word that /bin/sh hands to a command unchanged, whatever characters it holds.
std::string ShellQuoted(const std::string& word);
// The six lines of RESTORE.BAT with their line ends.
std::string RestoreBatchText(const RestoreBatchRequest& request);
// The request of the current session, from the program-wide state.
RestoreBatchRequest CurrentRestoreBatch();

}  // namespace splbay
