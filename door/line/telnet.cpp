/*
 * Takes Telnet commands out of what the caller sends, answers the caller's negotiation, doubles
 * 0xFF on the way out, and buffers received bytes for the door to take one at a time. TelnetFilter
 * is a byte-at-a-time state machine whose phase lives in TelnetState, so a command split across
 * two reads still completes on the next call. Negotiate answers from the we_will/we_do/refused
 * flags that TelnetOpening seeds. ReceiveInput runs the filter into LineInput.bytes, which
 * TakeInputByte walks by its taken index. DiscardInput runs the same filter into a string it
 * throws away, so a flush still answers negotiation.
 */
#include "door/line/telnet.h"

namespace splbay {
namespace {

bool DoorDoes(unsigned char option) {
  return option == kOptionEcho || option == kOptionSuppressGoAhead || option == kOptionBinary;
}

bool CallerMayDo(unsigned char option) {
  return option == kOptionSuppressGoAhead || option == kOptionBinary || option == kOptionWindowSize;
}

void KeepSubByte(TelnetState& s, unsigned char c) {
  // Only the first five bytes are stored, but the count keeps rising until it stops at 255, so the
  // uint8_t never wraps. A longer report therefore never looks like length 5: a 300-byte one ends
  // at 255 and EndSub ignores it.
  if (s.sub_length < sizeof s.sub) s.sub[s.sub_length] = c;
  if (s.sub_length < 255) ++s.sub_length;
}

// IAC SE ended a subnegotiation. A window-size report is the option and exactly four bytes.
void EndSub(TelnetState& s) {
  if (s.sub_length == 5 && s.sub[0] == kOptionWindowSize) {
    // Big-endian pairs: option 31 followed by 0 80 0 24 gives 80 columns and 24 rows.
    s.window_cols = static_cast<uint16_t>(s.sub[1] << 8 | s.sub[2]);
    s.window_rows = static_cast<uint16_t>(s.sub[3] << 8 | s.sub[4]);
  }
  s.sub_length = 0;
}

void Send(std::string& reply, unsigned char verb, unsigned char option) {
  reply += static_cast<char>(kTelnetIac);
  reply += static_cast<char>(verb);
  reply += static_cast<char>(option);
}

// The caller's WILL/WONT/DO/DONT for one option. Only a change of state is answered, which is
// what keeps two parties from answering each other for ever.
void Negotiate(TelnetState& s, unsigned char verb, unsigned char option, std::string& reply) {
  switch (verb) {
    case kTelnetDo:
      if (DoorDoes(option)) {
        // A DO for an option already in force gets no answer, only the flag is kept.
        if (!s.we_will[option]) Send(reply, kTelnetWill, option);
        s.we_will[option] = true;
      } else if (!s.refused_will[option]) {
        Send(reply, kTelnetWont, option);
        s.refused_will[option] = true;
      }
      break;
    case kTelnetDont:
      // A DONT for an option the door is not doing changes nothing and is not answered.
      if (s.we_will[option]) {
        Send(reply, kTelnetWont, option);
        s.we_will[option] = false;
      }
      break;
    case kTelnetWill:
      if (CallerMayDo(option)) {
        if (!s.we_do[option]) Send(reply, kTelnetDo, option);
        s.we_do[option] = true;
      } else if (!s.refused_do[option]) {
        Send(reply, kTelnetDont, option);
        s.refused_do[option] = true;
      }
      break;
    case kTelnetWont:
      if (s.we_do[option]) {
        Send(reply, kTelnetDont, option);
        s.we_do[option] = false;
      }
      break;
    default:
      break;
  }
}

}  // namespace

std::string TelnetOpening(TelnetState& state) {
  std::string offer;
  Send(offer, kTelnetWill, kOptionEcho);
  Send(offer, kTelnetWill, kOptionSuppressGoAhead);
  Send(offer, kTelnetWill, kOptionBinary);
  Send(offer, kTelnetDo, kOptionBinary);
  Send(offer, kTelnetDo, kOptionWindowSize);
  state.we_will[kOptionEcho] = true;
  state.we_will[kOptionSuppressGoAhead] = true;
  state.we_will[kOptionBinary] = true;
  state.we_do[kOptionBinary] = true;
  state.we_do[kOptionWindowSize] = true;
  return offer;
}

void TelnetFilter(TelnetState& s, std::string_view in, std::string& data, std::string& reply) {
  using Phase = TelnetState::Phase;
  for (char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    switch (s.phase) {
      case Phase::kAfterCr:
        s.phase = Phase::kData;
        // The NUL or LF after a CR is dropped; any other byte falls through and is handled as
        // ordinary data, IAC included.
        if (c == '\0' || c == '\n') break;
        [[fallthrough]];
      case Phase::kData:
        if (c == kTelnetIac) {
          s.phase = Phase::kCommand;
        } else {
          data += ch;
          if (c == '\r') s.phase = Phase::kAfterCr;
        }
        break;
      case Phase::kCommand:
        // IAC IAC is a literal 0xFF byte, not a command.
        if (c == kTelnetIac) {
          data += ch;
          s.phase = Phase::kData;
        } else if (c == kTelnetWill || c == kTelnetWont || c == kTelnetDo || c == kTelnetDont) {
          s.verb = c;
          s.phase = Phase::kOption;
        } else if (c == kTelnetSb) {
          s.phase = Phase::kSub;
          s.sub_length = 0;
        } else {
          s.phase = Phase::kData;  // NOP, GA, AYT, BRK ...: nothing for the door
        }
        break;
      case Phase::kOption:
        Negotiate(s, s.verb, c, reply);
        s.phase = Phase::kData;
        break;
      case Phase::kSub:
        if (c == kTelnetIac) {
          s.phase = Phase::kSubCommand;
        } else {
          KeepSubByte(s, c);
        }
        break;
      case Phase::kSubCommand:
        // IAC SE ends it; IAC IAC is a 0xFF inside it; anything else is malformed but still
        // inside the subnegotiation as far as the sender is concerned.
        if (c == kTelnetSe) {
          EndSub(s);
          s.phase = Phase::kData;
        } else {
          // After IAC inside a subnegotiation, a byte other than SE or IAC is dropped and the
          // subnegotiation goes on.
          if (c == kTelnetIac) KeepSubByte(s, c);
          s.phase = Phase::kSub;
        }
        break;
    }
  }
}

std::string TelnetEscape(std::string_view out) {
  std::string escaped;
  escaped.reserve(out.size());
  for (char ch : out) {
    escaped += ch;
    // Each 0xFF goes out twice, so the caller's filter reads it as data and not as IAC.
    if (static_cast<unsigned char>(ch) == kTelnetIac) escaped += ch;
  }
  return escaped;
}

bool InputWaiting(const LineInput& input) {
  return input.taken < input.bytes.size();
}

int TakeInputByte(LineInput& input) {
  if (!InputWaiting(input)) return -1;
  return static_cast<unsigned char>(input.bytes[input.taken++]);
}

std::string ReceiveInput(LineInput& input, std::string_view received, bool telnet) {
  // The buffer is reset only once every byte has been taken, so unread bytes survive and a drained
  // buffer does not grow without end.
  if (!InputWaiting(input)) ClearInput(input);
  std::string reply;
  if (telnet) {
    TelnetFilter(input.telnet, received, input.bytes, reply);
  } else {
    input.bytes.append(received);
  }
  return reply;
}

std::string DiscardInput(LineInput& input, std::string_view received, bool telnet) {
  // A plain line has no negotiation to answer, so its bytes are simply dropped.
  if (!telnet) return {};
  std::string data, reply;
  TelnetFilter(input.telnet, received, data, reply);
  return reply;
}

void ClearInput(LineInput& input) {
  input.bytes.clear();
  input.taken = 0;
}

}  // namespace splbay
