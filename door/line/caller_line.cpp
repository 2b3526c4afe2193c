#include "door/line/caller_line.h"

#include <cerrno>
#include <string>

#include "door/platform/door_error.h"
#include "door/platform/error_codes.h"
#include "door/platform/platform.h"

namespace splbay {
namespace {

bool LineOpen() {
  return g_platform.line != nullptr && g_platform.line->IsOpen();
}

bool Gone() {
  if (g_platform.processes != nullptr && g_platform.processes->TerminationRequested()) return true;
  return LineOpen() && !g_platform.line->CarrierPresent();
}

// The next key the caller typed, in code page 437; -1 when none is complete yet.
int ReadKey() {
  if (!g_line.caller_utf8) return g_platform.line->ReadByte();
  auto& keys = g_line.decoded_keys;
  while (keys.empty()) {
    int byte = g_platform.line->ReadByte();
    if (byte < 0) return -1;
    DecodeUtf8Key(g_line.utf8_keys, static_cast<unsigned char>(byte), keys);
  }
  int key = static_cast<unsigned char>(keys.front());
  keys.erase(0, 1);
  return key;
}

}  // namespace

bool LineIsInherited() {
  return g_line.fossil_mode == 1 || g_line.handle >= 0;
}

bool LineIsChannel() {
  if (LineIsInherited() || g_line.comm_type == kCommTypeTelnet || !g_line.connect_host.empty())
    return true;
  return g_platform.line != nullptr && g_platform.line->IsNetwork();
}

void SerialOpen(int port, int16_t& irq_or_status, int data_bits, int parity, int32_t speed,
                int flow_control, int fossil) {
  (void)data_bits;  // the line is always 8 bits, no parity
  (void)parity;
  (void)speed;  // speed 0: left as the BBS set it
  g_line.serial_lookahead = -1;
  // A channel the BBS hands over (its standard input/output, an inherited descriptor) is the
  // caller's line whatever port the drop file names, port 0 included.
  const bool channel = LineIsChannel();
  if (port == 0 && !channel) return;
  LineSettings settings;
  settings.port = port;
  settings.fd_mode = fossil == 1;
  settings.flow_control = flow_control;
  settings.handle = g_line.handle;
  settings.must_be_socket = g_line.comm_type == kCommTypeTelnet;
  settings.stall_limit_seconds = g_line.send_stall_seconds;
  settings.connect_host = g_line.connect_host;
  settings.connect_port = g_line.connect_port;
  settings.screen_rows = g_line.screen_rows;
  int err = g_platform.line->Open(settings);
  if (!g_line.connect_host.empty() && err != 0) {
    throw DoorError{kErrDeviceUnavailable, kLocSerialOpen,
                    "-S " + g_line.connect_host + ":" + std::to_string(g_line.connect_port) +
                        ": cannot connect: errno " + std::to_string(err)};
  }
  if (g_line.handle >= 0 && err != 0) {
    const std::string origin = g_line.handle_origin.empty() ? "" : g_line.handle_origin + ": ";
    throw DoorError{kErrDeviceUnavailable, kLocSerialOpen,
                    origin + "handle " + std::to_string(g_line.handle) +
                        (err == ENOTSOCK ? " is not a socket" : " is not open") + ": errno " +
                        std::to_string(err)};
  }
  if (fossil == 1) {
    irq_or_status = err == 0 ? kFossilPresent : 0;
    return;
  }
  if (err != 0) {
    throw DoorError{kErrDeviceUnavailable, kLocSerialOpen,
                    "COM" + std::to_string(port) + ": errno " + std::to_string(err)};
  }
}

void SerialClose() {
  if (LineOpen()) g_platform.line->Close();
  g_line.serial_lookahead = -1;
}

void SerialFlush() {
  g_line.serial_lookahead = -1;
  g_line.decoded_keys.clear();
  g_line.utf8_keys = Utf8KeyState{};
  if (LineOpen()) g_platform.line->FlushInput();
}

int SerialWaiting() {
  if (!LineOpen()) return 0;
  if (Gone()) {
    RaiseCarrierLoss();
    return 0;
  }
  if (g_line.serial_lookahead < 0) g_line.serial_lookahead = ReadKey();
  return g_line.serial_lookahead >= 0 ? 1 : 0;
}

int SerialRead() {
  if (!LineOpen()) return 0;
  int c = g_line.serial_lookahead;
  g_line.serial_lookahead = -1;
  if (c < 0) c = ReadKey();
  return c < 0 ? 0 : c;
}

int SerialNoCarrier() {
  return Gone() ? 1 : 0;
}

void SerialDtr(int on) {
  if (LineOpen()) g_platform.line->SetDtr(on != 0);
}

void SerialSend(std::string_view text) {
  if (!LineOpen()) return;
  if (Gone()) {
    RaiseCarrierLoss();
    return;
  }
  // Every byte to a UTF-8 caller passes here, so the translation is in one place.
  // A serial caller's bytes go out exactly as the door made them.
  const bool sent =
      g_line.caller_utf8 ? g_platform.line->Send(CallerUtf8Bytes(g_line.utf8_output, text))
      : LineIsChannel()  ? g_platform.line->Send(CallerCp437Bytes(g_line.utf8_output, text))
                         : g_platform.line->Send(text);
  if (!sent) RaiseCarrierLoss();
}

void RaiseCarrierLoss() {
  g_line.carrier_lost = true;
  if (g_line.carrier_armed) {
    g_line.carrier_armed = false;  // the handler still talks to the line on its way out
    if (g_line.carrier_handler != nullptr) g_line.carrier_handler();
  }
}

}  // namespace splbay
