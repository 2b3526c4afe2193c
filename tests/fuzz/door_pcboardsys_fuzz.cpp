// Fuzz target: PCBOARD.SYS (the input's first 128 bytes) with the PCBoard users file (the rest),
// read at start-up and written back at exit, goodbye record and caller log included.
#include <algorithm>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  namespace fz = splbay::testing;
  fz::FuzzPlatform fake;
  std::string bytes = fz::FuzzBytes(data, size);
  fake.files.files["c/PCB/PCBOARD.SYS"] = bytes.substr(0, std::min<size_t>(size, 128));
  if (size > 128) fake.files.files["c/PCB/USERS"] = bytes.substr(128);
  std::vector<std::string> dat(119, " 0");
  dat[28] = "C:\\PCB\\USERS";
  dat[29] = "C:\\PCB\\CALLER";
  fake.files.files["c/PCB/PCBOARD.DAT"] = JoinDosLines(dat.data(), dat.size());
  g_session.drop_file_path = "C:\\PCB\\PCBOARD.SYS";
  fz::FuzzReadAndWriteBack(fake, ReadPcboardSys);
  return 0;
}
