// The ARM cross builds run their tests under qemu user-mode emulation (cmake/qemu-run.sh), which
// names itself in SPLBAY_EMULATOR. A test that starts a program of the build starts it through
// the emulator too; a test that qemu-user cannot run skips itself there, saying why.
// Header-only, like scratch_folder.h, for the tests of every program.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace test_support {

// The emulator the tests run under (its path), empty on the build machine's own build.
inline std::string Emulator() {
  const char* emulator = std::getenv("SPLBAY_EMULATOR");
  return emulator ? emulator : "";
}

// The command line that starts `program`, a program of this build, with `arguments`: under an
// emulator, the emulator comes first (the kernel cannot start the target's programs itself).
inline std::vector<std::string> ProgramCommand(const std::string& program,
                                               const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> command;
  if (const std::string emulator = Emulator(); !emulator.empty()) command.push_back(emulator);
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

}  // namespace test_support

// Skips the rest of the test under an emulator, naming the emulator and `reason`.
#define SPLBAY_SKIP_UNDER_EMULATOR(reason)                                          \
  do {                                                                              \
    if (const std::string emulator_ = test_support::Emulator(); !emulator_.empty()) \
      GTEST_SKIP() << "not run under " << emulator_ << ": " << (reason);            \
  } while (0)
