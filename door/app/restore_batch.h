// The text of RESTORE.BAT: the DOS batch file for a DOS board, or its shell form for a board on
// Linux (a configuration file whose lines end in LF alone).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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
// A word of the DOS-form restore command as cmd.exe takes it literally: as it stands when every
// character is plain, in double quotes when it holds & ^ | < > ( ) or a blank, and none at all
// when it holds what no quoting keeps from cmd.exe (%, !, a double quote, a control byte).
std::optional<std::string> DosBatchWord(const std::string& word);
// Why the request cannot be written as a DOS-form batch ("RESTORE.BAT: <word> cannot be ..."),
// control bytes shown as \xNN; empty when it can (and always for the shell form).
std::string UnwritableBatchText(const RestoreBatchRequest& request);
// The six lines of RESTORE.BAT with their line ends. A DOS-form request that cannot be written
// safely is a run-time error.
std::string RestoreBatchText(const RestoreBatchRequest& request);
// The request of the current session, from the program-wide state.
RestoreBatchRequest CurrentRestoreBatch();

}  // namespace splbay
