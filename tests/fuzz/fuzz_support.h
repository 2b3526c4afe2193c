// Shared frame of the drop-file fuzz targets: fresh fake platform and door state for each input,
// then the reader and the write-back. Run-time errors and program ends are what garbage is
// expected to produce; anything else (a crash, a sanitizer report, another exception) is a bug.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "door/app/app_state.h"
#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/door_title.h"
#include "door/io/get_input.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/platform/platform.h"
#include "door/platform/text_lines.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session/dropfiles/drop_records.h"
#include "door/session/exit_door.h"
#include "door/session/start_door.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay::testing {

struct FuzzPlatform {
  FakeClock clock;
  FakeFileSystem files;
  FakeProcesses processes;
  FakeConsole console;
  FakeCallerLine line;

  FuzzPlatform() {
    g_platform = Platform{&clock, &files, &processes, &console, &line};
    ResetState();
    ResetDropRecords();
    ResetLocalScreen();
    console.terminal = false;
    processes.env["SPLBAY_DRIVE_C"] = "c";
    g_door_title = "Spool Bay 4.3-CMS";
  }
  ~FuzzPlatform() { g_platform = Platform{}; }
};

inline std::string FuzzBytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The files after a write-back (host path -> bytes), and where two such sets first differ (empty
// when equal).
using FileSet = std::map<std::string, std::string>;
inline std::string FirstDifference(const FileSet& a, const FileSet& b) {
  for (const auto& [path, bytes] : a) {
    auto it = b.find(path);
    if (it == b.end()) return path + ": missing the second time";
    if (it->second == bytes) continue;
    size_t at = 0;
    while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
    auto around = [at](const std::string& text) {
      std::string shown;
      for (size_t i = at > 16 ? at - 16 : 0; i < text.size() && i < at + 16; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        shown += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : std::string(hex);
      }
      return shown;
    };
    return path + ": differs at byte " + std::to_string(at) + ": first \"" + around(bytes) +
           "\", then \"" + around(it->second) + "\"";
  }
  for (const auto& [path, bytes] : b)
    if (!a.count(path)) return path + ": new the second time";
  return "";
}

inline void FuzzFail(const std::string& why) {
  std::fprintf(stderr, "round trip broken: %s\n", why.c_str());
  std::abort();
}

// Text line `n` (from 1) of a CR LF file; empty when it has none.
inline std::string LineOf(const std::string& text, size_t n) {
  size_t start = 0;
  for (size_t i = 1; i < n; ++i) {
    start = text.find("\r\n", start);
    if (start == std::string::npos) return "";
    start += 2;
  }
  size_t end = text.find("\r\n", start);
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

// Blanks text line `n` (from 1) of a CR LF file, if it has one.
inline void BlankLine(std::string& text, size_t n) {
  size_t start = 0;
  for (size_t i = 1; i < n; ++i) {
    start = text.find("\r\n", start);
    if (start == std::string::npos) return;
    start += 2;
  }
  size_t end = text.find("\r\n", start);
  if (end != std::string::npos) text.erase(start, end - start);
}

// Reads with `reader` (which finds the drop file by session.drop_file_path, or sets it), writes
// back, reads what was written and writes again: the second write-back must leave every file
// exactly as the first one did. A file the door wrote must read back as the same record, so that
// a session started from it returns the caller to the BBS unchanged. Last comes a goodbye
// write-back, for the caller log and the goodbye records.
// `mask` blanks what a format legitimately changes on every write-back, in both sets of files.
template <typename Reader, typename Mask = void (*)(FileSet&)>
void FuzzReadAndWriteBack(
    FuzzPlatform& fake, Reader reader, Mask mask = [](FileSet&) {}) {
  const std::string path = g_session.drop_file_path;
  auto read = [&] {
    reader();
    g_session.local_mode = g_session.baud_text == "LOCAL" ? 1 : 0;
    g_session.minutes_left = g_session.minutes_at_start < 0 ? 0 : g_session.minutes_at_start;
  };
  try {
    read();
  } catch (const DoorError&) {
    return;  // garbage refused at start-up: nothing to write back
  } catch (const ProgramEnd&) {
    return;
  }
  try {
    WriteDropFile();
  } catch (const DoorError&) {
    return;  // a value that cannot be written back (a byte field out of range)
  }
  FileSet first = fake.files.files;
  mask(first);

  ResetState();
  ResetDropRecords();
  g_door_title = "Spool Bay 4.3-CMS";
  g_session.drop_file_path = path;
  try {
    read();
    WriteDropFile();
  } catch (const DoorError& e) {
    FuzzFail("what the door wrote fails with error " + std::to_string(e.number));
  } catch (const ProgramEnd&) {
    FuzzFail("what the door wrote ends the program");
  }
  FileSet second = fake.files.files;
  mask(second);
  // The error log only grows: each read adds its warnings for numbers beyond their fields.
  for (FileSet* set : {&first, &second}) {
    for (auto it = set->begin(); it != set->end();) {
      const std::string& name = it->first;
      const bool log = name.size() >= 10 && name.compare(name.size() - 10, 10, "SPLBAY.ERR") == 0;
      it = log ? set->erase(it) : std::next(it);
    }
  }
  std::string difference = FirstDifference(first, second);
  if (!difference.empty()) FuzzFail(difference);

  try {
    g_session.logoff_requested = 1;
    WriteDropFile();
  } catch (const DoorError&) {
  }
}

}  // namespace splbay::testing
