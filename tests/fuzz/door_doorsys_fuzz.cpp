// Fuzz target: whatever bytes a BBS (or a broken disk) leaves as DOOR.SYS, the 52-line drop file,
// read at start-up and written back at exit.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  namespace fz = splbay::testing;
  fz::FuzzPlatform fake;
  fake.files.files["c/BBS/DOOR.SYS"] = fz::FuzzBytes(data, size);
  g_session.drop_file_path = "C:\\BBS\\DOOR.SYS";
  // Line 17 is re-punctuated as MM-DD-YY on every read: only a date of that shape reads back
  // as written (an empty one gains dashes).
  fz::FuzzReadAndWriteBack(fake, ReadDoorSys,
                           [](fz::FileSet& f) { fz::BlankLine(f["c/BBS/DOOR.SYS"], 17); });
  return 0;
}
