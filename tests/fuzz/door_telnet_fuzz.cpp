// Fuzzes the Telnet filter of a caller's TCP connection: whatever the caller sends, the door gets
// no more bytes than were sent, the same bytes and window size however the input is split into
// reads, and never more answers than there were negotiation commands to answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/line/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  if (size < 1) return 0;
  const size_t cut = data[0] % size;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);

  TelnetState whole_state;
  TelnetOpening(whole_state);
  std::string whole, whole_reply;
  TelnetFilter(whole_state, in, whole, whole_reply);

  TelnetState split_state;
  TelnetOpening(split_state);
  std::string split, split_reply;
  TelnetFilter(split_state, in.substr(0, std::min(cut, in.size())), split, split_reply);
  TelnetFilter(split_state, in.substr(std::min(cut, in.size())), split, split_reply);

  if (whole != split || whole_reply != split_reply) std::abort();
  if (whole_state.window_rows != split_state.window_rows ||
      whole_state.window_cols != split_state.window_cols)
    std::abort();
  if (whole.size() > in.size()) std::abort();
  // Every answer is three bytes for a command of at least three bytes.
  if (whole_reply.size() > in.size() || whole_reply.size() % 3 != 0) std::abort();

  std::string out = TelnetEscape(whole);
  size_t ff = 0;
  for (char c : out) ff += static_cast<unsigned char>(c) == kTelnetIac;
  size_t ff_in = 0;
  for (char c : whole) ff_in += static_cast<unsigned char>(c) == kTelnetIac;
  if (ff != 2 * ff_in || out.size() != whole.size() + ff_in) std::abort();
  return 0;
}
