#include "door/session/serial/serial.h"

#include <cerrno>
#include <string>

#include "door/display/sys/door_error.h"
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

}  // namespace

void SerialOpen(int port, int16_t& irq_or_status, int data_bits, int parity, int32_t speed,
                int flow_control, int fossil) {
  (void)data_bits;  // the line is always 8 bits, no parity
  (void)parity;
  (void)speed;  // speed 0: left as the BBS set it
  kit.serial_lookahead = -1;
  if (port == 0) return;
  LineSettings settings;
  settings.port = port;
  settings.fd_mode = fossil == 1;
  settings.flow_control = flow_control;
  int err = platform.line->Open(settings);
  if (fossil == 1) {
    irq_or_status = err == 0 ? 6484 : 0;
    return;
  }
  if (err != 0) {
    throw DoorError{68, 900, "COM" + std::to_string(port) + ": errno " + std::to_string(err)};
  }
}

void SerialClose() {
  if (LineOpen()) platform.line->Close();
  kit.serial_lookahead = -1;
}

void SerialFlush() {
  kit.serial_lookahead = -1;
  if (LineOpen()) platform.line->FlushInput();
}

int SerialWaiting() {
  if (!LineOpen()) return 0;
  if (Gone()) {
    RaiseCarrierLoss();
    return 0;
  }
  if (kit.serial_lookahead < 0) kit.serial_lookahead = platform.line->ReadByte();
  return kit.serial_lookahead >= 0 ? 1 : 0;
}

int SerialRead() {
  if (!LineOpen()) return 0;
  int c = kit.serial_lookahead;
  kit.serial_lookahead = -1;
  if (c < 0) c = platform.line->ReadByte();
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
  if (Gone() || !platform.line->Send(text)) RaiseCarrierLoss();
}

void RaiseCarrierLoss() {
  kit.carrier_lost = true;
  if (kit.carrier_armed) {
    kit.carrier_armed = false;  // CarrierLost still talks to the line on its way out
    CarrierLost();
  }
}

bool CarrierLossPending() {
  return kit.carrier_lost || Gone();
}

}  // namespace splbay
