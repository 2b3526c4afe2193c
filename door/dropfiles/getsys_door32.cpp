// GETSYS, DOOR32.SYS: the eleven-line drop file of today's BBS packages, which also tells how the
// caller is handed to the door (locally, on a serial device or on a Telnet socket, by handle).
#include <string>

#include "door/dropfiles/drop_files.h"
#include "door/dropfiles/drop_io.h"
#include "door/dropfiles/drop_records.h"
#include "door/state.h"

namespace splbay {
namespace {

constexpr size_t kDoor32Lines = 11;

// Line 10: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, and higher numbers for still richer terminals.
// Anything but plain ASCII understands the ANSI this door sends.
constexpr int16_t kEmulationAscii = 0;

}  // namespace

void ReadDoor32Sys() {
  session.drop_kind = kDropDoor32Sys;
  CheckDropFile(session.drop_file_path, kLocDoor32);
  constexpr int loc = kLocDoor32;
  drop_records.lines = ReadDropLines(session.drop_file_path, kDoor32Lines, true, loc);
  auto line = [](size_t n) -> const std::string& { return CarriedLine(n); };

  kit.line.comm_type = NumberToInt16(line(1), loc);
  // A socket may be any descriptor, standard input included; a serial line without a handle
  // (0) is opened by port like any other.
  const LineHandle handle = NumberToLineHandle(line(2), loc);
  kit.line.handle = -1;
  if (kit.line.comm_type == kCommTypeTelnet ||
      (kit.line.comm_type == kCommTypeSerial && handle > 0))
    kit.line.handle = handle;
  session.baud_text = line(3);
  if (kit.line.comm_type == kCommTypeLocal) session.baud_text = "LOCAL";
  session.dte_rate = session.baud_text;
  session.drop_bbs_name = line(4);
  session.user_record = NumberToInt16(line(5), loc);
  session.caller_name = line(6);
  session.alias = line(7);
  session.security_level = NumberToInt32(line(8), loc);
  session.minutes_at_start = NumberToInt16(line(9), loc);
  session.graphics_text = line(10);
  const int16_t emulation = NumberToInt16(line(10), loc);
  session.ansi = emulation == kEmulationAscii ? 0 : -1;
  session.colour = session.ansi;
  session.node = NumberToInt16(line(11), loc);
  if (session.node <= 0) session.node = 1;

  // What the format does not carry, as the other readers leave it.
  session.com_port = 1;
  session.com_port_text = "COM1";
  session.screen_display = -1;
  session.times_on = 1;
  SetLogonToNow();
}

}  // namespace splbay
