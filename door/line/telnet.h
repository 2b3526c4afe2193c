// Telnet on a caller line that is a TCP connection: the door's offer at the start, the filter
// that takes every command out of what the caller sends, and the doubling of 0xFF on the way out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace splbay {

// Telnet command bytes and the options the door takes part in.
constexpr unsigned char kTelnetSe = 240;
constexpr unsigned char kTelnetSb = 250;
constexpr unsigned char kTelnetWill = 251;
constexpr unsigned char kTelnetWont = 252;
constexpr unsigned char kTelnetDo = 253;
constexpr unsigned char kTelnetDont = 254;
constexpr unsigned char kTelnetIac = 255;
constexpr unsigned char kOptionBinary = 0;
constexpr unsigned char kOptionEcho = 1;
constexpr unsigned char kOptionSuppressGoAhead = 3;
constexpr unsigned char kOptionWindowSize = 31;  // NAWS: the client reports its screen's size

// Where the filter stands between two pieces of input, and which options are in force.
struct TelnetState {
  enum class Phase : uint8_t {
    kData,
    kAfterCr,     // a CR went out; a following NUL or LF belongs to it
    kCommand,     // after IAC
    kOption,      // after IAC WILL/WONT/DO/DONT: the option byte comes next
    kSub,         // inside a subnegotiation
    kSubCommand,  // IAC inside a subnegotiation
  };
  Phase phase = Phase::kData;
  unsigned char verb = 0;  // the WILL/WONT/DO/DONT whose option is awaited
  // Per option (0-255): what the door does itself (WILL sent/accepted) and what it asked of the
  // caller (DO sent/accepted); once refused, an option is never answered again, so a peer that
  // keeps asking cannot start a loop.
  bool we_will[256] = {};
  bool we_do[256] = {};
  bool refused_will[256] = {};  // WONT already sent
  bool refused_do[256] = {};    // DONT already sent
  // The subnegotiation under way: its option and the first bytes of its data (IAC IAC as one).
  unsigned char sub[5] = {};
  uint8_t sub_length = 0;
  // The caller's screen as its last window-size report gave it; 0 when none came (or the client
  // does not know).
  uint16_t window_cols = 0;
  uint16_t window_rows = 0;
};

// The door's offer at the start of the connection: it echoes and wants no go-aheads (one key at
// a time), binary both ways so code page 437 passes 8-bit, and asks for the caller's window size
// (how far the caller's screen goes before it scrolls). Marks the options as offered.
std::string TelnetOpening(TelnetState& state);

// Takes the Telnet commands out of `in`: plain bytes are appended to `data` (IAC IAC as one 0xFF,
// CR NUL and CR LF as one CR), answers to the caller's negotiation to `reply`; a window-size
// report sets `window_cols` and `window_rows`.
void TelnetFilter(TelnetState& state, std::string_view in, std::string& data, std::string& reply);

// The bytes as they go out on a Telnet connection: every 0xFF doubled.
std::string TelnetEscape(std::string_view out);

// What a caller line has received and the door has not taken yet (on a network connection with
// the Telnet commands already out), and the connection's Telnet state. Every system's line keeps
// one; the line itself only reads and writes.
struct LineInput {
  std::string bytes;
  size_t taken = 0;
  TelnetState telnet;
};

// A byte waits to be taken.
bool InputWaiting(const LineInput& input);
// The next byte, or -1 when none waits.
int TakeInputByte(LineInput& input);
// Bytes just read from the line are kept for the door, on a `telnet` line without its commands.
// Returns the answers to the caller's negotiation, for the line to send at once.
std::string ReceiveInput(LineInput& input, std::string_view received, bool telnet);
// Bytes read only to be thrown away (the input is flushed): the negotiation in them is still
// answered, and the answers are returned.
std::string DiscardInput(LineInput& input, std::string_view received, bool telnet);
// Forgets what waits; the Telnet state stays.
void ClearInput(LineInput& input);

}  // namespace splbay
