// What the relay makes of a batch's bytes for the caller's terminal.
#include "caller_relay.h"

#include <gtest/gtest.h>

namespace splbay::tape {
namespace {

TEST(RelayedBytes, LineEndsAndTelnet) {
  struct Case {
    const char* name;
    bool telnet;
    std::vector<std::string> pieces;  // as they are read, one after another
    std::string out;
  };
  const Case cases[] = {
      {"bare LF", false, {"a\nb\n"}, "a\r\nb\r\n"},
      {"CR LF kept", false, {"a\r\nb\r\n"}, "a\r\nb\r\n"},
      {"CR LF split between reads", false, {"a\r", "\nb"}, "a\r\nb"},
      {"LF after a read that ended in text", false, {"a", "\n"}, "a\r\n"},
      {"0xFF as it is off Telnet", false, {"\xff\n"}, "\xff\r\n"},
      {"0xFF doubled on Telnet", true, {"x\xff\xffy"}, "x\xff\xff\xff\xffy"},
  };
  for (const Case& c : cases) {
    RelayState state;
    state.telnet = c.telnet;
    std::string out;
    for (const std::string& piece : c.pieces) out += RelayedBytes(state, piece);
    EXPECT_EQ(out, c.out) << c.name;
  }
}

}  // namespace
}  // namespace splbay::tape
