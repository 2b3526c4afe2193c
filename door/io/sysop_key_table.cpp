/*
 * Keeps one table of sysop keys and derives everything else from it, so the lookups, the key help
 * and the printed listing all read the same entries. FindSysopKey and SysopKeyCodeOf scan it in
 * table order and return the first match. KeyHelpRowOf picks the entries on one help row and works
 * out their text and flag columns. SysopKeysText builds the listing from SequenceText, FamilyOf,
 * FamilyName and Labelled. Each entry's sequences span points into one of the static arrays below,
 * so the table and every span handed out stay valid for the program's life.
 */
#include "door/io/sysop_key_table.h"

#include <algorithm>

#include "door/io/get_input.h"
#include "door/platform/version.h"

// What the shell key starts, named as the sysop's system names it.
#ifdef _WIN32
#define SPLBAY_SYSOP_SHELL "%COMSPEC%, else cmd.exe"
#else
// The macro must expand to a string literal: adjacent-literal concatenation joins it into the F5
// entry's session text inside the constexpr table.
#define SPLBAY_SYSOP_SHELL "$SHELL, else /bin/sh"
#endif

namespace splbay {

namespace {

// What each kind of terminal sends: xterm and its kin, rxvt and the VT220 (CSI ~), the Linux
// console (ESC [ [ letter for F1-F5, ESC [ 1 ~ for Home), any terminal in application-cursor
// mode (SS3), and Alt with a letter as ESC and the letter.
constexpr std::string_view kUp[] = {"[A", "OA"};
constexpr std::string_view kDown[] = {"[B", "OB"};
constexpr std::string_view kLeft[] = {"[D", "OD"};
constexpr std::string_view kRight[] = {"[C", "OC"};
// SysopKeyCodeOf needs an exact match, so a Home sequence not listed here decodes to no key.
constexpr std::string_view kHome[] = {"[H", "OH", "[1~", "[7~"};
// F3 and F4 each have an SS3, a CSI ~ and a Linux console form. F5 has no SS3 form, and F7 to F10
// have only the CSI ~ one.
constexpr std::string_view kF3[] = {"OR", "[13~", "[[C"};
constexpr std::string_view kF4[] = {"OS", "[14~", "[[D"};
constexpr std::string_view kF5[] = {"[15~", "[[E"};
constexpr std::string_view kF7[] = {"[18~"};
constexpr std::string_view kF8[] = {"[19~"};
constexpr std::string_view kF9[] = {"[20~"};
constexpr std::string_view kF10[] = {"[21~"};
// Both cases are listed, so ESC x and ESC X give the same key.
constexpr std::string_view kAltX[] = {"x", "X"};
constexpr std::string_view kAltN[] = {"n", "N"};
// The empty sequence makes SysopKeyCodeOf("") return the Esc key's code, and FamilyOf files it as
// ESC alone.
constexpr std::string_view kEsc[] = {""};

constexpr std::string_view kNothing = "Nothing.";

// Entry order is the order of the --keys listing and of every scan. Home and Esc have no help
// part, so they keep row 0 and never appear in the key help. Alt-X and Alt-N have empty `others`
// text, so outside PCBoard sessions row 24 starts with the arrows. Each help place from 1 to 6 on
// row 24 and from 1 to 7 on row 25 is used exactly once.
constexpr SysopKey kTable[] = {
    {"Up arrow",
     kKeyUp,
     "Add time",
     "The caller gets 5 minutes more; the status line shows the new minutes left at once.",
     "Nothing at once; the main menu's prompt shows the new minutes left.",
     "Minutes left, 5 more: PCBOARD.SYS (also the one beside USERS.SYS), DOOR.SYS line 19, "
     "CALLINFO.BBS line 5, USERINFO.DAT line 8, DORINFOx.DEF line 12, SFDOORS.DAT line 7, "
     "TRIBBS.SYS line 7; USERS.SYS counts 5 minutes fewer used today. CHAIN.TXT, GTUSER.BBS and "
     "DOOR32.SYS are not written back.",
     kUp,
     {24, 3, "\x18 = Time+   ", " \x18 = Add Time     "}},
    {"Down arrow",
     kKeyDown,
     "Subtract time",
     "The caller loses 5 minutes (minutes left never go below 0); the status line shows it at "
     "once. With fewer than 2 minutes left the session ends within a second, as when the time "
     "runs out.",
     "Nothing at once; the main menu's prompt shows the new minutes left. When the time is up: "
     "\"Sorry, but your time has expired!\" and the goodbye texts.",
     "Minutes left, 5 fewer, in the places Up arrow names; USERS.SYS counts 5 minutes more used "
     "today.",
     kDown,
     {24, 4, "\x19 = Time-   ", "\x19 = Subtract Time     "}},
    {"Left arrow",
     kKeyLeft,
     "Subtract level",
     "The caller's security level goes down by 1; the status line shows it after \"Sec(0)=\".",
     "Nothing: the door itself does not use the level.",
     "Security level, 1 lower: DOOR.SYS line 15, CALLINFO.BBS line 4, DORINFOx.DEF line 11, "
     "SFDOORS.DAT line 11, TRIBBS.SYS line 4, USERS.SYS, and in PCBOARD.SYS and USERS.SYS "
     "sessions the caller's record in the PCBoard users file, which holds 0 to 255: a level "
     "outside them stops the write-back with error 5 and leaves the files as they were.",
     kLeft,
     {24, 6, "\x1b = Level-", "\x1b = Subtract Level "}},
    {"Right arrow",
     kKeyRight,
     "Add level",
     "The caller's security level goes up by 1; the status line shows it after \"Sec(0)=\".",
     "Nothing: the door itself does not use the level.",
     "Security level, 1 higher, in the places Left arrow names.",
     kRight,
     {24, 5, "\x1a = Level+   ", "\x1a = Add Level     "}},
    {"Home", kKeyHome, "Key help",
     "The sysop's two rows switch between the status line and the key help: the arrows (and in "
     "PCBoard sessions Alt-N and Alt-X) on the first, F3 to F10 with the printer, page bell and "
     "caller alarm flags on the second. The half-minute redraw brings the status line back.",
     kNothing, kNothing, kHome},
    {"F3",
     kKeyF3,
     "Printer",
     "The BBS's printer flag switches on or off; the key help comes up and shows it as "
     "\"Print[Y]\" or \"Print[N]\".",
     kNothing,
     "DOOR.SYS line 7 (Y or N); PCBOARD.SYS bytes 2-3 (-1 or 0) in PCBOARD.SYS and USERS.SYS "
     "sessions. No other file carries it.",
     kF3,
     {25, 1, "  F3=Print[ ]", "  F3=Print[ ]", &SessionRecord::printer}},
    {"F4",
     kKeyF4,
     "Page bell",
     "The BBS's page bell switches on or off; the key help comes up and shows it as "
     "\"Page[Y]\" or \"Page[N]\".",
     kNothing,
     "DOOR.SYS line 8 (Y or N); PCBOARD.SYS bytes 4-5 (-1 or 0) in PCBOARD.SYS and USERS.SYS "
     "sessions. No other file carries it.",
     kF4,
     {25, 2, "  F4=Page[ ]", "  F4=Page[ ]", &SessionRecord::page_bell}},
    {"F5",
     kKeyF5,
     "Shell",
     "Only in a local session or when the door was started with --sysop-shell; without it the "
     "key only says so on the sysop's last row. The sysop's command interpreter "
     "(" SPLBAY_SYSOP_SHELL
     ") runs on the sysop's terminal and the door waits for it; then the interrupted screen and "
     "prompt come back, with what the caller "
     "had typed. The caller's time runs on meanwhile; the inactivity limit starts again when the "
     "sysop is back.",
     "\"Sysop has exited to DOS ...\"; on the sysop's return \"I'm back. Thanks for waiting!\" "
     "and an Enter pause, then the screen as it was.",
     "Nothing of its own; the minutes in the shell count as used.",
     kF5,
     {25, 3, "  F5=Shell", "  F5=Shell"}},
    {"F7",
     kKeyF7,
     "Caller alarm",
     "The BBS's caller alarm switches on or off; the key help comes up and shows it as "
     "\"Alarm[Y]\" or \"Alarm[N]\".",
     kNothing,
     "DOOR.SYS line 9 (Y or N); PCBOARD.SYS bytes 6-7 (-1 or 0) in PCBOARD.SYS and USERS.SYS "
     "sessions. No other file carries it.",
     kF7,
     {25, 4, "  F7=Alarm[ ]", "  F7=Alarm[ ]", &SessionRecord::caller_alarm}},
    {"F8",
     kKeyF8,
     "Dump",
     "Ends the door at once and sends the caller back to the BBS, without hanging up; the exit "
     "status is 0. A session started with LOCAL just ends.",
     "\"Thank you for using Spool Bay " SPLBAY_DOOR_VERSION_NAME
     "\" and \"Please wait while <board> reloads.\", then "
     "the BBS.",
     "Written back as at every end of the door, with the time, level and flags as they are now.",
     kF8,
     {25, 5, "  F8=Dump", "  F8=Dump"}},
    {"F9",
     kKeyF9,
     "Local display",
     "Switches the sysop's copy of the session off (the sysop's screen is cleared and shows "
     "nothing, status line included) or on again (status line drawn; the text rows fill with "
     "what the door shows from then on).",
     kNothing,
     "DOOR.SYS line 6 (Y or N); PCBOARD.SYS bytes 0-1 (-1 or 0) in PCBOARD.SYS and USERS.SYS "
     "sessions.",
     kF9,
     {25, 6, "  F9=Display", "  F9=Display"}},
    {"F10",
     kKeyF10,
     "Chat",
     "Opens a chat: caller and sysop type lines that both screens show, Enter from either side "
     "ends a line, and Esc on the sysop's keyboard ends the chat. Then the interrupted screen and "
     "prompt come back. The sysop's screen shows the chat even with the local display off. "
     "Nothing happens while a chat runs.",
     "A cleared screen with \"Sysop CHAT active at HH:MM\", both sides' lines in green, \"Sysop "
     "CHAT ended at HH:MM\" and an Enter pause.",
     "Nothing of its own: the chat's minutes are given back, so it costs the caller no time.",
     kF10,
     {25, 7, "  F10=Chat", "  F10=Chat"}},
    {"Alt-X",
     kKeyAltX,
     "Exit to DOS after the call",
     "PCBOARD.SYS and USERS.SYS sessions only: the sysop flag becomes X, or blank when it was X "
     "(PCBoard goes to DOS when this caller is done); the status line shows it blinking in column "
     "74. Other sessions: nothing.",
     kNothing,
     "PCBOARD.SYS byte 8.",
     kAltX,
     {24, 2, "ALT-X = DOS    ", ""}},
    {"Alt-N",
     kKeyAltN,
     "Sysop next",
     "PCBOARD.SYS and USERS.SYS sessions only: the sysop flag becomes N, or blank when it was N "
     "(the sysop takes the node when this caller is done); the status line shows it blinking in "
     "column 74. Other sessions: nothing.",
     kNothing,
     "PCBOARD.SYS byte 8.",
     kAltN,
     {24, 1, "ALT-N = NEXT   ", ""}},
    {"Esc", kKeyEsc, "End chat",
     "During a chat: ends it. Otherwise nothing. A terminal's ESC is this key when no other byte "
     "follows it within 40 ms.",
     "\"Sysop CHAT ended at HH:MM\".", kNothing, kEsc},
};

}  // namespace

std::span<const SysopKey> SysopKeys() {
  return kTable;
}

// A linear scan that returns null for any code no entry carries.
const SysopKey* FindSysopKey(int key_code) {
  for (const SysopKey& key : kTable)
    if (key.key_code == key_code) return &key;
  return nullptr;
}

// Only a whole sequence matches: "[1", or "[13" without its ~, gives 0, so every byte after ESC
// must be collected before this call. Keys are tried in table order, so a sequence listed under
// two keys would give the earlier key.
int SysopKeyCodeOf(std::string_view after_escape) {
  for (const SysopKey& key : kTable)
    for (std::string_view seq : key.sequences)
      if (seq == after_escape) return key.key_code;
  return 0;
}

KeyHelpRow KeyHelpRowOf(int row, bool pcboard, int first_col) {
  std::vector<const SysopKey*> keys;
  for (const SysopKey& key : kTable)
    if (key.help.row == row) keys.push_back(&key);
  // std::sort is not stable, so two entries sharing a place on one row would come out in no set
  // order. The table avoids this by giving each place only once.
  std::sort(keys.begin(), keys.end(),
            [](const SysopKey* a, const SysopKey* b) { return a->help.place < b->help.place; });
  KeyHelpRow out;
  for (const SysopKey* key : keys) {
    // An entry with empty text adds nothing to the row. It also has no '[', so it adds no flag.
    const std::string_view text = pcboard ? key->help.pcboard : key->help.others;
    const size_t bracket = text.find('[');
    if (key->help.flag != nullptr && bracket != std::string_view::npos) {
      // The flag goes in the column just inside the bracket. With first_col 1 on row 25, F3's "
      // F3=Print[ ]" has '[' at index 10, so 1 + 0 + 10 + 1 = 12, the blank between the brackets.
      // F4's text then starts after 13 characters with '[' at index 9, so 1 + 13 + 9 + 1 = 24.
      out.flags.push_back(
          {first_col + static_cast<int>(out.text.size() + bracket) + 1, key->help.flag});
    }
    // The text is appended only after the flag's column is taken, so out.text.size() above counts
    // just the earlier entries.
    out.text += text;
  }
  return out;
}

KeyFamily FamilyOf(std::string_view seq) {
  if (seq.empty()) return KeyFamily::kEscAlone;
  if (seq[0] == '[') {
    // "[[C" is the Linux console form. "[13~" ends in ~ and is CSI ~. "[A" is CSI with a letter.
    if (seq.size() > 1 && seq[1] == '[') return KeyFamily::kLinuxConsole;
    return seq.back() == '~' ? KeyFamily::kCsiTilde : KeyFamily::kCsiLetter;
  }
  // The size check makes a lone "O" count as Alt with the letter O rather than SS3.
  if (seq[0] == 'O' && seq.size() > 1) return KeyFamily::kSs3;
  return KeyFamily::kEscLetter;
}

std::string_view FamilyName(KeyFamily family) {
  switch (family) {
    case KeyFamily::kEscAlone:
      return "ESC alone";
    case KeyFamily::kEscLetter:
      return "ESC-letter";
    case KeyFamily::kCsiLetter:
      return "CSI";
    case KeyFamily::kCsiTilde:
      return "CSI ~";
    case KeyFamily::kSs3:
      return "SS3";
    case KeyFamily::kLinuxConsole:
      return "Linux console";
  }
  // Every enumerator returns inside the switch, so only a value outside the enum reaches this
  // line.
  return "";
}

std::string SequenceText(std::string_view seq) {
  // Traced with "[13~": '[' gets a blank; '1' gets one, since '[' is no digit; '3' follows a digit
  // and gets none; '~' gets one. The result is "ESC [ 13 ~". The empty sequence gives "ESC".
  std::string text = "ESC";
  for (size_t i = 0; i < seq.size(); ++i) {
    const bool digit = seq[i] >= '0' && seq[i] <= '9';
    // A number is one parameter: ESC [ 13 ~, not ESC [ 1 3 ~.
    if (!digit || i == 0 || seq[i - 1] < '0' || seq[i - 1] > '9') text += ' ';
    text += seq[i];
  }
  return text;
}

namespace {

// A control byte that no sequence text or family name contains. It takes the place of the blanks
// inside one sequence, so Labelled, which breaks lines only at ' ', cannot split that sequence.
constexpr char kJoined = '\x1f';

// `text` after a label, broken into lines of at most 79 columns; the lines after the first are
// indented to where the text began.
std::string Labelled(std::string_view label, std::string_view text) {
  // Text runs from column 14 to column 79, which leaves 66 columns for each line after the indent.
  constexpr size_t kWidth = 79;
  constexpr size_t kIndent = 13;
  std::string out = "  " + std::string(label);
  // Pads the label to 13 characters; a longer label would be cut. The labels used here fit within
  // 11 characters after the two blanks.
  out.resize(kIndent, ' ');
  size_t column = kIndent;
  size_t at = 0;
  bool line_empty = true;
  while (at < text.size()) {
    // Words are split at single blanks. An empty word, from a doubled, leading or trailing blank,
    // is skipped, so a run of blanks becomes one.
    size_t blank = text.find(' ', at);
    if (blank == std::string_view::npos) blank = text.size();
    std::string_view word = text.substr(at, blank - at);
    at = blank + 1;
    if (word.empty()) continue;
    // A word moves to a new line when it would pass column 79. At column 75 a 4-letter word needs
    // 75 + 1 + 4 = 80 and wraps; a 3-letter word ends exactly at 79. The first word of a line
    // never wraps, so one word wider than 66 columns stays on a single line.
    if (!line_empty && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(kIndent, ' ');
      column = kIndent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
  }
  // Every block ends with a line end. Empty text leaves just the padded label.
  return out + "\n";
}

}  // namespace

std::string SysopKeysText() {
  std::string out =
      "The sysop's keys while a caller is in the door, and the sequences a terminal\n"
      "may send for each. The rest of a sequence must follow its ESC within 40 ms;\n"
      "keys and sequences not listed here are ignored. More in splbay(1), SYSOP KEYS.\n";
  for (const SysopKey& key : kTable) {
    out += "\n" + std::string(key.name) + " - " + std::string(key.title) + "\n";
    std::string sent;
    for (std::string_view seq : key.sequences) {
      if (!sent.empty()) sent += ", ";
      // A sequence stays on one line: its blanks are joined until the text is laid out.
      std::string text = SequenceText(seq);
      std::replace(text.begin(), text.end(), ' ', kJoined);
      // For F3 the result is ESC O R (SS3), ESC [ 13 ~ (CSI ~), ESC [ [ C (Linux console).
      sent += text + " (" + std::string(FamilyName(FamilyOf(seq))) + ")";
    }
    std::string sent_lines = Labelled("Sent as", sent);
    // The blanks come back only after layout. Replacing across the whole block is sound because
    // kJoined occurs nowhere else in it.
    std::replace(sent_lines.begin(), sent_lines.end(), kJoined, ' ');
    out += sent_lines;
    out += Labelled("Session", key.session);
    out += Labelled("Caller", key.caller);
    out += Labelled("Drop file", key.drop_file);
  }
  return out;
}

}  // namespace splbay
