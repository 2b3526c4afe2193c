// The door's side of the serial kit: the eight operations it relies on, over the caller line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/line/caller_charset.h"
#include "door/platform/platform.h"

namespace splbay {

// The status a FOSSIL driver reports when it is present and initialised (1954 hexadecimal).
constexpr int16_t kFossilPresent = 6484;

// True when the caller's line is a channel the BBS hands over (FD mode, an inherited descriptor,
// the BBS's socket server) rather than a modem line: such a line is always remote, and hanging it
// up is closing it.
bool LineIsChannel();
// A channel the door was handed rather than one it made: the BBS's standard input and output
// (FD) or an inherited descriptor (-H, DOOR32.SYS line 2), which a batch file can name too.
bool LineIsInherited();

// port, irq-or-status (by reference), data bits, parity code, speed, flow control, FOSSIL flag.
void SerialOpen(int port, int16_t& irq_or_status, int data_bits, int parity, int32_t speed,
                int flow_control, int fossil);
void SerialClose();
void SerialFlush();
int SerialWaiting();  // raises the carrier-loss signal when the carrier is gone
int SerialRead();     // 0 when none waits
int SerialNoCarrier();
void SerialDtr(int on);
void SerialSend(std::string_view text);  // raises the carrier-loss signal when the line drops

// The carrier-loss signal: runs the session's carrier handler when armed. Every send and every poll
// tests it.
void RaiseCarrierLoss();

// DOOR32.SYS line 1: how the BBS hands the caller over.
constexpr int16_t kCommTypeLocal = 0;
constexpr int16_t kCommTypeSerial = 1;
constexpr int16_t kCommTypeTelnet = 2;

// The caller's line and its carrier (serial kit, carrier loss, port refresh).
struct LineState {
  // 1: FD on the command line, the caller is on the BBS's channel (standard input/output) and the
  // port opens in the FOSSIL way, with its status in fossil_status; 0: the door opens the port.
  int16_t fossil_mode = 0;
  int16_t fossil_status = 0;
  // An inherited descriptor that is the caller's line (-H, or the DOOR32.SYS handle); -1: none.
  LineHandle handle = -1;
  // -S: the BBS's socket server that carries the caller (raw bytes, no Telnet); empty: none.
  std::string connect_host;
  int connect_port = 0;
  int screen_rows = 0;  // -R: the caller's height as the BBS gave it; 0 unknown
  // What named the handle ("-H 5", "C:\\NODE1\\DOOR32.SYS line 2: \"5\""), for the messages.
  std::string handle_origin;
  // DOOR32.SYS line 1: 0 local, 1 serial, 2 Telnet socket; -1 when no DOOR32.SYS was read.
  int16_t comm_type = -1;
  bool port_opened = false;
  // A caller who reads nothing this long while the door sends is gone (the session sets it from
  // its inactivity limit).
  double send_stall_seconds = 240;
  // What the session does when the line is lost (CarrierLost), installed by the session; it runs
  // only while armed, and is disarmed before it runs, since it still talks to the line.
  void (*carrier_handler)() = nullptr;
  bool carrier_armed = false;
  bool carrier_lost = false;  // the carrier-loss signal was raised
  int serial_lookahead = -1;  // a received byte SerialWaiting has seen but not handed out
  // The caller's terminal speaks UTF-8 (DetectAnsi): what goes out is translated from code page
  // 437, what comes in is decoded to it.
  bool caller_utf8 = false;
  Utf8OutputState utf8_output;
  Utf8KeyState utf8_keys;
  std::string decoded_keys;  // keys decoded from the caller's bytes, not yet handed out
};

// The caller's line, program-wide: one session per process.
extern LineState g_line;

}  // namespace splbay
