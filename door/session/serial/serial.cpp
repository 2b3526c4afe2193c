#include "door/session/serial/serial.h"

#include <cerrno>
#include <string>

#include "door/display/sys/door_error.h"
#include "door/display/sys/error_codes.h"
#include "door/session/session_clock.h"
#include "door/state.h"

namespace splbay {
namespace {

bool LineOpen() {
  return platform.line != nullptr && platform.line->IsOpen();
}

bool Gone() {
  if (platform.processes != nullptr && platform.processes->TerminationRequested()) return true;
  return LineOpen() && !platform.line->CarrierPresent();
}

// The next key the caller typed, in code page 437; -1 when none is complete yet.
int ReadKey() {
  if (!kit.line.caller_utf8) return platform.line->ReadByte();
  auto& keys = kit.line.decoded_keys;
  while (keys.empty()) {
    int byte = platform.line->ReadByte();
    if (byte < 0) return -1;
    DecodeUtf8Key(kit.line.utf8_keys, static_cast<unsigned char>(byte), keys);
  }
  int key = static_cast<unsigned char>(keys.front());
  keys.erase(0, 1);
  return key;
}

}  // namespace

bool LineIsChannel() {
  if (kit.line.fossil_mode == 1 || kit.line.comm_type == kCommTypeTelnet) return true;
  return platform.line != nullptr && platform.line->IsNetwork();
}

void SerialOpen(int port, int16_t& irq_or_status, int data_bits, int parity, int32_t speed,
                int flow_control, int fossil) {
  (void)data_bits;  // the line is always 8 bits, no parity
  (void)parity;
  (void)speed;  // speed 0: left as the BBS set it
  kit.line.serial_lookahead = -1;
  // A channel the BBS hands over (its standard input/output, an inherited descriptor) is the
  // caller's line whatever port the drop file names, port 0 included.
  const bool channel = fossil == 1 || kit.line.handle >= 0;
  if (port == 0 && !channel) return;
  LineSettings settings;
  settings.port = port;
  settings.fd_mode = fossil == 1;
  settings.flow_control = flow_control;
  settings.handle = kit.line.handle;
  settings.must_be_socket = kit.line.comm_type == kCommTypeTelnet;
  int err = platform.line->Open(settings);
  if (kit.line.handle >= 0 && err != 0) {
    throw DoorError{kErrDeviceUnavailable, kLocSerialOpen,
                    "handle " + std::to_string(kit.line.handle) +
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
  if (LineOpen()) platform.line->Close();
  kit.line.serial_lookahead = -1;
}

void SerialFlush() {
  kit.line.serial_lookahead = -1;
  kit.line.decoded_keys.clear();
  kit.line.utf8_keys = Utf8KeyState{};
  if (LineOpen()) platform.line->FlushInput();
}

int SerialWaiting() {
  if (!LineOpen()) return 0;
  if (Gone()) {
    RaiseCarrierLoss();
    return 0;
  }
  if (kit.line.serial_lookahead < 0) kit.line.serial_lookahead = ReadKey();
  return kit.line.serial_lookahead >= 0 ? 1 : 0;
}

int SerialRead() {
  if (!LineOpen()) return 0;
  int c = kit.line.serial_lookahead;
  kit.line.serial_lookahead = -1;
  if (c < 0) c = ReadKey();
  return c < 0 ? 0 : c;
}

int SerialNoCarrier() {
  return Gone() ? 1 : 0;
}

void SerialDtr(int on) {
  if (LineOpen()) platform.line->SetDtr(on != 0);
}

void SerialSend(std::string_view text) {
  if (!LineOpen()) return;
  if (Gone()) {
    RaiseCarrierLoss();
    return;
  }
  // Every byte to a UTF-8 caller passes here, so the translation is in one place.
  const bool sent = kit.line.caller_utf8
                        ? platform.line->Send(CallerUtf8Bytes(kit.line.utf8_output, text))
                        : platform.line->Send(text);
  if (!sent) RaiseCarrierLoss();
}

void RaiseCarrierLoss() {
  kit.line.carrier_lost = true;
  if (kit.line.carrier_armed) {
    kit.line.carrier_armed = false;  // CarrierLost still talks to the line on its way out
    CarrierLost();
  }
}

}  // namespace splbay
