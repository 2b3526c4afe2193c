#include "caller_relay.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace splbay::tape {
namespace {

// Every byte to `fd` within the stall time; false when the line is lost.
bool SendAll(int fd, std::string_view bytes, int stall_seconds) {
  while (!bytes.empty()) {
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, stall_seconds * 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & (POLLERR | POLLNVAL))) return false;
    // Small pieces: a line that polls writable has room for them, so no write waits long.
    ssize_t n = write(fd, bytes.data(), bytes.size() < 4096 ? bytes.size() : 4096);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string RelayedBytes(RelayState& state, std::string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 16);
  for (char c : in) {
    if (c == '\n' && !state.after_cr) out += '\r';
    out += c;
    if (state.telnet && c == '\xff') out += c;
    state.after_cr = c == '\r';
  }
  return out;
}

void Relay(int in_fd, int out_fd, bool translate, RelayState& state, int stall_seconds) {
  bool lost = false;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(in_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (lost) continue;
    std::string_view got(buffer, static_cast<size_t>(n));
    lost = !SendAll(out_fd, translate ? std::string_view(RelayedBytes(state, got)) : got,
                    stall_seconds);
  }
}

}  // namespace splbay::tape
