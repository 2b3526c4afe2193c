// GETSYS (the drop-file readers), DOOR32.SYS: the eleven-line drop file of today's BBS packages,
// which also tells how the caller is handed to the door (locally, on a serial device or on a Telnet
// socket, by handle).
#include <string>

#include "door/line/caller_line.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session/dropfiles/drop_io.h"
#include "door/session/dropfiles/drop_records.h"
#include "door/session_record.h"

namespace splbay {
namespace {

constexpr size_t kDoor32Lines = 11;

// Line 10: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, and higher numbers for still richer terminals.
// Anything but plain ASCII understands the ANSI this door sends.
constexpr int16_t kEmulationAscii = 0;

}  // namespace

void ReadDoor32Sys() {
  CheckDropFile(g_session.drop_file_path, kLocDoor32);
  constexpr int loc = kLocDoor32;
  ReadCarriedLines(g_session.drop_file_path, kDoor32Lines, true, loc);
  auto line = [](size_t n) -> const std::string& { return CarriedLine(n); };

  g_line.comm_type = DropLineInt16(1, loc, NumberUse::kUsed);
  // A socket may be any descriptor, standard input included; a serial line without a handle
  // (0) is opened by port like any other.
  const LineHandle handle = NumberToLineHandle(line(2), loc);
  g_line.handle = -1;
  if (g_line.comm_type == kCommTypeTelnet || (g_line.comm_type == kCommTypeSerial && handle > 0))
    g_line.handle = handle;
  g_line.handle_origin = g_session.drop_file_path + " line 2: \"" + line(2) + "\"";
  g_session.baud_text = line(3);
  if (g_line.comm_type == kCommTypeLocal) g_session.baud_text = "LOCAL";
  g_session.dte_rate = g_session.baud_text;
  g_session.drop_bbs_name = line(4);
  g_session.user_record = DropLineInt16(5, loc, NumberUse::kCarried);
  g_session.caller_name = line(6);
  g_session.alias = line(7);
  g_session.security_level = DropLineInt32(8, loc, NumberUse::kUsed);
  g_session.minutes_at_start = DropLineInt16(9, loc, NumberUse::kUsed);
  g_session.graphics_text = line(10);
  const int16_t emulation = DropLineInt16(10, loc, NumberUse::kUsed);
  g_session.ansi = emulation == kEmulationAscii ? 0 : -1;
  g_session.colour = g_session.ansi;
  g_session.node = DropLineInt16(11, loc, NumberUse::kUsed);
  if (g_session.node <= 0) g_session.node = 1;

  // What the format does not carry, as the other readers leave it.
  g_session.com_port = 1;
  g_session.com_port_text = "COM1";
  g_session.screen_display = -1;
  g_session.times_on = 1;
  SetLogonToNow();
}

}  // namespace splbay
