/*
 * Checks that the sysop's console mirrors the caller's screen. CallerBytesAsUtf8 turns the
 * caller's CP437 byte stream into UTF-8 text an emulator can render, copying CSI sequences
 * unchanged. SameTextArea renders both streams on VtScreen grids and compares rows 1 to 23 cell by
 * cell through SameCell. SysopSeesCallersScreen lets both terminals go quiet first.
 * RecordMirrorAtPrompts hooks the caller terminal's after_match so that each awaited prompt
 * appends a verdict line to a log file.
 */
#include "tests/e2e/screen_mirror.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace splbay::e2e {
namespace {

// Code page 437 from 0x80 up, and the glyphs a BBS terminal shows for the low control codes the
// door never uses as controls.
const char* const kHigh[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0"};
// Only entries 1 to 31 are used: NUL is passed through as a byte and never looks up entry 0.
const char* const kLow[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                              "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                              "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};

// Empty cell text counts as a space, so a cell never written matches a written blank.
bool SameCell(const VtScreen::Cell& a, const VtScreen::Cell& b, bool colours) {
  std::u32string ta = a.text.empty() ? U" " : a.text;
  std::u32string tb = b.text.empty() ? U" " : b.text;
  if (ta != tb) return false;
  if (!colours) return true;
  // A blank shows its background only; its foreground is invisible.
  if (a.bg != b.bg) return false;
  // Two blanks with the same background but different foregrounds match; a letter also needs equal
  // foregrounds.
  return ta == U" " || a.fg == b.fg;
}

}  // namespace

std::string CallerBytesAsUtf8(std::string_view bytes) {
  std::string out;
  bool in_escape = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(bytes[i]);
    if (in_escape) {
      out += static_cast<char>(ch);
      // A byte in 0x40-0x7E ends the sequence, except the '[' right after ESC, which is also 0x5B
      // and sits in that range.
      if (ch >= 0x40 && ch <= 0x7E && !(out.size() >= 2 && out[out.size() - 2] == '\x1b')) {
        in_escape = false;
        // A clear-screen gets a cursor home added, because ANSI.SYS homes the cursor on clear and
        // the emulator would not.
        if (out.size() >= 4 && out.compare(out.size() - 4, 4, "\x1b[2J") == 0) out += "\x1b[H";
      }
      continue;
    }
    if (ch == 27) {
      // Only ESC followed by '[' starts a tracked sequence; after a lone ESC, the next byte is
      // converted as usual.
      in_escape = i + 1 < bytes.size() && bytes[i + 1] == '[';
      out += '\x1b';
      continue;
    }
    if (ch >= 0x80) {
      // Bytes 0x80-0xFF index the table from 0: 0xB0 gives kHigh[0x30], "░".
      out += kHigh[ch - 0x80];
    } else if (ch < 0x20 && ch != 0 && ch != 7 && ch != 8 && ch != 9 && ch != 10 && ch != 13) {
      out += ch == 12 ? "\x1b[2J\x1b[H" : kLow[ch];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

testing::AssertionResult SameTextArea(std::string_view caller_bytes, std::string_view console_bytes,
                                      bool console_utf8, const std::string& where, bool colours,
                                      int caller_rows) {
  // Without libvterm, each comparison passes with a note instead of failing.
  if (!VtScreen::Available()) return testing::AssertionSuccess() << "built without libvterm";
  VtScreen caller(caller_rows, 80, true);
  caller.Feed(CallerBytesAsUtf8(caller_bytes));
  // Console bytes are not converted: they are rendered as UTF-8 only when console_utf8 says the
  // console speaks it.
  VtScreen console(25, 80, console_utf8);
  console.Feed(console_bytes);
  return SameTextArea(caller, console, where, colours);
}

testing::AssertionResult SameTextArea(const VtScreen& caller, const VtScreen& console,
                                      const std::string& where, bool colours) {
  if (!VtScreen::Available()) return testing::AssertionSuccess() << "built without libvterm";
  // Rows 24 and 25 are left out, since the console keeps its own status line there, as the chat
  // test's row 24 check shows.
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      VtScreen::Cell a = caller.At(row, col), b = console.At(row, col);
      if (SameCell(a, b, colours)) continue;
      char at[64];
      std::snprintf(at, sizeof at, "row %d, column %d (caller fg %d bg %d, console fg %d bg %d)",
                    row, col, a.fg, a.bg, b.fg, b.bg);
      // The scan stops at the first differing cell and reports both screen dumps.
      return testing::AssertionFailure() << where << ": the screens part at " << at << "\ncaller:\n"
                                         << caller.Dump() << "console:\n"
                                         << console.Dump();
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult SysopSeesCallersScreen(DoorSession& s, const std::string& where,
                                                bool console_utf8, int caller_rows) {
  s.caller().Settle(0.3);
  s.console().Settle(0.3);
  return SameTextArea(s.caller().All(), s.console().All(), console_utf8, where, true, caller_rows);
}

void RecordMirrorAtPrompts(DoorSession& s) {
  const char* log = std::getenv("SPLBAY_E2E_MIRROR_LOG");
  // Does nothing unless the variable names a non-empty path and the session has a caller.
  if (log == nullptr || *log == '\0' || !s.has_caller()) return;
  std::string path = log;
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "?";
  // The session is captured by reference, so the hook must not fire after the session is gone. The
  // path and test name are copied.
  s.caller().after_match = [&s, path, test](std::string_view text) {
    s.caller().Settle(0.2, 3);
    s.console().Settle(0.2, 3);
    testing::AssertionResult same = SameTextArea(s.caller().All(), s.console().All(), true, "");
    std::string verdict = same ? "same" : same.message();
    // A console told to speak CP437 (SPLBAY_CHARSET) gets the PC's own bytes.
    if (!same && SameTextArea(s.caller().All(), CallerBytesAsUtf8(s.console().All()), true, ""))
      verdict = "same (CP437 console)";
    // A caller without ANSI gets no colours at all; the sysop's copy keeps them.
    if (!same && SameTextArea(s.caller().All(), s.console().All(), true, "", false))
      verdict = "same text, other colours" + verdict;
    if (std::getenv("SPLBAY_E2E_MIRROR_FULL") && !same) {
      std::string a = s.caller().All(), b = s.console().All();
      verdict += "\ncaller bytes: " + Escaped(a.substr(a.size() > 1500 ? a.size() - 1500 : 0)) +
                 "\nconsole bytes: " + Escaped(b.substr(b.size() > 1500 ? b.size() - 1500 : 0));
    }
    // Without the full flag, only the first line is kept, so each prompt gives one tab-separated
    // line in the log.
    if (!std::getenv("SPLBAY_E2E_MIRROR_FULL")) verdict = verdict.substr(0, verdict.find('\n'));
    std::ofstream(path, std::ios::app) << test << "\t" << Escaped(text) << "\t" << verdict << "\n";
  };
}

}  // namespace splbay::e2e
