// The caller's character set on the line: code page 437 as the door speaks it, or UTF-8 for the
// terminals of today. The output translation, the decoding of the caller's keys and the reading
// of the terminal's cursor-position reports are pure state machines, like the Telnet filter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace splbay {

// What the sysop asked for (the -C switch, SPLBAY_CALLER_CHARSET): find out by probing the
// terminal, or one set for every caller.
enum class CallerCharset : uint8_t { kDetect, kCp437, kUtf8 };

// "cp437", "IBM437", "437", "utf-8", "UTF8", "auto" (any case, dashes and underscores ignored);
// nothing for anything else.
std::optional<CallerCharset> ParseCallerCharset(std::string_view name);

// The first whole cursor-position report, ESC [ row ; col R, in what the terminal sent.
struct CursorReport {
  int row = 0;
  int col = 0;
};
std::optional<CursorReport> FindCursorReport(std::string_view received);

// Output to a UTF-8 caller: every character through the code page 437 table, the controls the
// door uses (NUL, BEL, BS, TAB, LF, FF, CR) and escape sequences unchanged, and ESC[2J followed
// by ESC[H (a VT-style terminal does not home the cursor on a full clear; ANSI.SYS does). An
// escape sequence may be cut between two sends.
struct Utf8OutputState {
  std::string escape;  // the escape sequence under way
};
std::string CallerUtf8Bytes(Utf8OutputState& state, std::string_view cp437);
// Output to a code page 437 caller on a channel: the bytes as they are, with ESC[2J followed by
// ESC[H as for a UTF-8 caller, since the terminals behind a socket or a BBS's pseudo-terminal are
// VT-style whatever character set they show. Shares the escape state with CallerUtf8Bytes.
std::string CallerCp437Bytes(Utf8OutputState& state, std::string_view cp437);

// The keys of a UTF-8 caller, one received byte at a time: a whole character appends its code
// page 437 byte to `keys` ('?' for a character code page 437 lacks, and for bytes that are not
// UTF-8); a character still incomplete appends nothing.
struct Utf8KeyState {
  uint32_t code = 0;
  uint32_t least = 0;  // the smallest code point the sequence may encode (no overlong forms)
  uint8_t needed = 0;  // continuation bytes still to come
};
void DecodeUtf8Key(Utf8KeyState& state, unsigned char byte, std::string& keys);

}  // namespace splbay
