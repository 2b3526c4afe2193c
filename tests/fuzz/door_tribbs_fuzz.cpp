// Fuzz target: whatever bytes a BBS (or a broken disk) leaves as TRIBBS.SYS, read at start-up
// and written back at exit.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  namespace fz = splbay::testing;
  fz::FuzzPlatform fake;
  fake.files.files["c/BBS/TRIBBS.SYS"] = fz::FuzzBytes(data, size);
  g_session.drop_file_path = "C:\\BBS\\TRIBBS.SYS";
  // Line 14 "0" stands for line 13's speed and "LOCAL" is written back as "0": a line 14 that
  // reads LOCAL beside a line 13 that is not "0" comes back as line 13 after two write-backs.
  fz::FuzzReadAndWriteBack(fake, ReadTribbsSys, [](fz::FileSet& f) {
    std::string& text = f["c/BBS/TRIBBS.SYS"];
    std::string line14 = fz::LineOf(text, 14);
    if (line14 == "0" || line14 == fz::LineOf(text, 13)) fz::BlankLine(text, 14);
  });
  return 0;
}
