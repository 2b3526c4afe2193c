// Fuzz target: whatever bytes a BBS (or a broken disk) leaves as DOOR.SYS, the 52-line drop file,
// read at start-up and written back at exit.
#include "tests/door/dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  namespace fz = splbay::testing;
  fz::FuzzPlatform fake;
  fake.files.files["c/BBS/DOOR.SYS"] = fz::FuzzBytes(data, size);
  session.drop_file_path = "C:\\BBS\\DOOR.SYS";
  fz::FuzzReadAndWriteBack(ReadDoorSys);
  return 0;
}
