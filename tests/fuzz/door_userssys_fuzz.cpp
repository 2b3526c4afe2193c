// Fuzz target: USERS.SYS (the input after its first 128 bytes) with the PCBOARD.SYS beside it
// (the first 128 bytes) and a fixed users file, read at start-up and written back at exit.
#include <algorithm>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  namespace fz = splbay::testing;
  fz::FuzzPlatform fake;
  std::string bytes = fz::FuzzBytes(data, size);
  fake.files.files["c/PCB/PCBOARD.SYS"] = bytes.substr(0, std::min<size_t>(size, 128));
  if (size > 128) fake.files.files["c/PCB/USERS.SYS"] = bytes.substr(128);
  fake.files.files["c/PCB/USERS"] = std::string(3 * 400, ' ');
  std::vector<std::string> dat(119, " 0");
  dat[28] = "C:\\PCB\\USERS";
  dat[29] = "C:\\PCB\\CALLER";
  fake.files.files["c/PCB/PCBOARD.DAT"] = JoinDosLines(dat.data(), dat.size());
  g_session.drop_file_path = "C:\\PCB\\USERS.SYS";
  fz::FuzzReadAndWriteBack(fake, ReadUsersSys);
  return 0;
}
