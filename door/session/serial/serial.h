// The door's side of the serial kit: the eight operations it relies on, over the caller line.
#pragma once

#include <cstdint>
#include <string_view>

namespace splbay {

// The status a FOSSIL driver reports when it is present and initialised (1954 hexadecimal).
constexpr int16_t kFossilPresent = 6484;

// True when the caller's line is a channel the BBS hands over (FD mode, an inherited socket)
// rather than a modem line: such a line is always remote, and hanging it up is closing it.
bool LineIsChannel();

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

// The carrier-loss signal: runs CarrierLost when armed. Every send and every poll tests it.
void RaiseCarrierLoss();

}  // namespace splbay
