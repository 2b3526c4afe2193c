// RELAY: what a restore batch prints, passed on to the caller's line, which a BBS handed over as a
// descriptor (a socket, or FD mode's standard output). Text tools end lines in LF alone; a caller's
// terminal needs CR LF, and a Telnet connection takes 0xFF only doubled.
#pragma once

#include <string>
#include <string_view>

namespace splbay::tape {

struct RelayState {
  bool telnet = false;    // the line speaks Telnet: every 0xFF doubled
  bool after_cr = false;  // the last byte passed was CR (a line end split between two reads)
};

// The bytes as they go to the caller: a LF not after a CR gets one before it.
std::string RelayedBytes(RelayState& state, std::string_view in);

// Copies `in_fd` to `out_fd` until the end of the input. A caller who is gone (a write fails, or
// the line takes nothing for `stall_seconds`) no longer gets anything, but the input is still read
// to its end, so that whatever writes to it (the restore) never meets a broken pipe. With
// `translate` false the bytes pass unchanged.
void Relay(int in_fd, int out_fd, bool translate, RelayState& state, int stall_seconds);

}  // namespace splbay::tape
