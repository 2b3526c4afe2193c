// Fuzz target: whatever bytes a BBS (or a broken disk) leaves as SFDOORS.DAT, read at start-up
// and written back at exit.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  namespace fz = splbay::testing;
  fz::FuzzPlatform fake;
  fake.files.files["c/BBS/SFDOORS.DAT"] = fz::FuzzBytes(data, size);
  g_session.drop_file_path = "C:\\BBS\\SFDOORS.DAT";
  fz::FuzzReadAndWriteBack(fake, ReadSfdoorsDat);
  return 0;
}
