// The sysop's console is a copy of the caller's screen: rows 1-23 of both, rendered by a terminal
// emulator, hold the same characters in the same colours.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {

// The caller's bytes as a BBS terminal shows them, fed to an xterm-like emulator: code page 437
// glyphs in UTF-8, and a full clear that homes the cursor (ANSI.SYS does; a VT100 does not).
std::string CallerBytesAsUtf8(std::string_view bytes);

// Renders the caller's stream on an 80-column screen of `caller_rows` (25, the PC's, unless the
// caller's Telnet client reports its height) and the console's on 80x25, and compares rows 1 to
// 23 cell by cell: character, foreground, background (the characters alone without `colours`).
// `where` names the moment in a failure message.
testing::AssertionResult SameTextArea(std::string_view caller_bytes, std::string_view console_bytes,
                                      bool console_utf8, const std::string& where,
                                      bool colours = true, int caller_rows = 25);

// The same comparison of two screens already rendered (a UTF-8 caller's bytes need no table).
testing::AssertionResult SameTextArea(const VtScreen& caller, const VtScreen& console,
                                      const std::string& where, bool colours = true);

// Lets both ends of a session go quiet, then compares what they show.
testing::AssertionResult SysopSeesCallersScreen(DoorSession& s, const std::string& where,
                                                bool console_utf8 = true, int caller_rows = 25);

// With SPLBAY_E2E_MIRROR_LOG naming a file, every prompt the test waits for on the caller's side
// of a session with a terminal console is followed by a comparison, one line per prompt in that
// file: the test, the awaited text, "same" or where the screens part. Nothing is checked
// otherwise.
void RecordMirrorAtPrompts(DoorSession& s);

}  // namespace splbay::e2e
