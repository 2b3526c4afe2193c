// Fuzz target: whatever bytes a BBS (or a broken disk) leaves as GTUSER.BBS, read at start-up
// and written back at exit.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  namespace fz = splbay::testing;
  fz::FuzzPlatform fake;
  fake.files.files["c/BBS/GTUSER.BBS"] = fz::FuzzBytes(data, size);
  g_session.drop_file_path = "C:\\BBS\\GTUSER.BBS";
  fz::FuzzReadAndWriteBack(fake, ReadGtuserBbs);
  return 0;
}
