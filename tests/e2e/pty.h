#pragma once

#include <string>

namespace splbay::e2e {

// A pseudo-terminal pair owned by the test: the master is the far side, the slave is what the
// door opens (by name) or inherits.
struct Pty {
  int master = -1;
  int slave = -1;  // kept open by the test so reads of the master never lose the door's last bytes
  std::string slave_name;
  // `raw`: the slave starts without echo or line editing (a serial line); otherwise it keeps a
  // terminal's usual cooked modes (the sysop's console before the door takes it over).
  static Pty Open(bool raw);
  void CloseSlave();
  void CloseAll();
};

}  // namespace splbay::e2e
