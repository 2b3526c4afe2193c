// Fuzz target: USERINFO.DAT read after the DOOR.SYS of its directory, as start-up does, and
// written back at exit.
#include <vector>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  namespace fz = splbay::testing;
  fz::FuzzPlatform fake;
  std::vector<std::string> door(52, "");
  door[0] = "COM1:";
  door[1] = "14400";
  door[9] = "JOHN DOE";
  door[18] = "45";
  fake.files.files["c/BBS/DOOR.SYS"] = JoinDosLines(door.data(), door.size());
  fake.files.files["c/BBS/USERINFO.DAT"] = fz::FuzzBytes(data, size);
  fz::FuzzReadAndWriteBack(fake, [] {
    g_session.drop_file_path = "C:\\BBS\\USERINFO.DAT";
    ReadDropFile(DropFormat::kUserinfoDat);
  });
  return 0;
}
