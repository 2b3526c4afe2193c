// Shared frame of the drop-file fuzz targets: fresh fake platform and door state for each input,
// then the reader and the write-back. Run-time errors and program ends are what garbage is
// expected to produce; anything else (a crash, a sanitizer report, another exception) is a bug.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/display/local_screen.h"
#include "door/display/sys/door_error.h"
#include "door/display/sys/text_lines.h"
#include "door/dropfiles/drop_files.h"
#include "door/dropfiles/drop_records.h"
#include "door/state.h"
#include "tests/support/fake_platform.h"

namespace splbay::testing {

struct FuzzPlatform {
  FakeClock clock;
  FakeFileSystem files;
  FakeProcesses processes;
  FakeConsole console;
  FakeCallerLine line;

  FuzzPlatform() {
    platform = Platform{&clock, &files, &processes, &console, &line};
    ResetState();
    ResetDropRecords();
    ResetLocalScreen();
    console.terminal = false;
    processes.env["SPLBAY_DRIVE_C"] = "c";
    kit.start.door_title = "Spool Bay 4.3-CMS";
  }
  ~FuzzPlatform() { platform = Platform{}; }
};

inline std::string FuzzBytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Reads with `reader`, then writes back twice: a return to the BBS and a goodbye.
template <typename Reader>
void FuzzReadAndWriteBack(Reader reader) {
  try {
    reader();
    session.local_mode = session.baud_text == "LOCAL" ? 1 : 0;
    session.minutes_left = session.minutes_at_start < 0 ? 0 : session.minutes_at_start;
    WriteDropFile();
    session.logoff_requested = 1;
    WriteDropFile();
  } catch (const DoorError&) {
  } catch (const ProgramEnd&) {
  }
}

}  // namespace splbay::testing
