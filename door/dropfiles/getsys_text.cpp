// GETSYS, text formats: DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, CHAIN.TXT, GTUSER.BBS,
// DORINFOx.DEF, SFDOORS.DAT and TRIBBS.SYS. Each reader keeps the lines it read so the writer
// can put the lines the door only carries back where they were.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "door/display/sys/door_error.h"
#include "door/display/sys/helpers.h"
#include "door/dropfiles/drop_files.h"
#include "door/dropfiles/drop_io.h"
#include "door/dropfiles/drop_records.h"
#include "door/state.h"

namespace splbay {

namespace {

// Line n (from 1) of the drop file as the reader kept it.
const std::string& Line(size_t n) {
  return CarriedLine(n);
}
// The location is passed through unchanged; each reader passes its own kLoc constant, so a failed
// conversion is tied to that reader's format.
int16_t LineInt16(size_t n, int location) {
  return NumberToInt16(Line(n), location);
}
int32_t LineInt32(size_t n, int location) {
  return NumberToInt32(Line(n), location);
}
// A line the door only carries, kept as the number it stands for.
void KeepLineNumber16(size_t n, int location) {
  // Replaces the kept text with the text of the number it parses to. The writer then puts the line
  // back in the number's own form, and a line that is not a number stops the read here.
  SetCarriedLine(n, NumberText(LineInt16(n, location)));
}
void KeepLineNumber32(size_t n, int location) {
  SetCarriedLine(n, NumberText(LineInt32(n, location)));
}

bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// "COMn" (or "COMn:" where the colon is allowed) for n from 1 to 4; 0 for anything else.
int16_t PortNumber(const std::string& text, bool colon_required, bool colon_allowed) {
  // Only exact upper-case matches count. For example, PortNumber("COM2:", false, true) gives 2,
  // PortNumber("COM2:", false, false) gives 0, and "COM5" or "com1" give 0 whatever the flags.
  // With colon_required set, a bare "COM1" never matches.
  for (int n = 1; n <= 4; ++n) {
    std::string bare = "COM" + std::to_string(n);
    if (!colon_required && text == bare) return static_cast<int16_t>(n);
    if ((colon_required || colon_allowed) && text == bare + ":") return static_cast<int16_t>(n);
  }
  return 0;
}

// A count of seconds as whole minutes for a 16-bit field.
int16_t SecondsToMinutes(int32_t seconds, int location) {
  // Integer division truncates toward zero, so 150 seconds give 2 minutes and 59 seconds give 0.
  int32_t minutes = seconds / 60;
  if (minutes < -32768 || minutes > 32767)
    throw DoorError{kErrOverflow, location, "minutes out of range"};
  return static_cast<int16_t>(minutes);
}

std::string TwoDigits(int n) {
  // Pads a single digit. ReadChainTxt passes only hours 0 to 23 and minutes 0 to 59, so 7 becomes
  // "07".
  return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

namespace {

// Lines 1 to 9: the port, the speeds and the BBS's switches for this call.
void ReadDoorSysLineSettings(int loc) {
  session.com_port_text = Line(1);
  session.door_baud_text = Line(2);
  session.baud_text = Line(2);
  session.com_port = PortNumber(Line(1), true, true);
  if (session.com_port == 0) session.baud_text = "LOCAL";
  session.parity = LineInt16(3, loc);
  session.node = LineInt16(4, loc);
  session.dte_rate = Line(5);
  session.screen_display = YesNoFlag(Line(6));
  session.printer = YesNoFlag(Line(7));
  session.page_bell = YesNoFlag(Line(8));
  session.caller_alarm = YesNoFlag(Line(9));
}

// Lines 10 to 32: the caller's record, what every DOOR.SYS carries.
void ReadDoorSysCaller(int loc) {
  session.caller_name = Line(10);
  session.city = Line(11);
  session.home_phone = Line(12);
  session.data_phone = Line(13);
  session.password = Line(14);
  session.security_level = LineInt32(15, loc);
  session.times_on = LineInt16(16, loc);
  // Rebuilds the date from characters 1-2, 4-5 and the last two. For example, "12/31/1999" becomes
  // "12-31-99".
  session.last_call_date =
      Mid(Line(17), 1, 2) + "-" + Mid(Line(17), 4, 2) + "-" + Right(Line(17), 2);
  session.seconds_left_text = Line(18);
  session.minutes_at_start = LineInt16(19, loc);
  session.graphics_text = Line(20);
  // Colour is on only for exactly "GR"; -1 is the on value these readers use for flags.
  session.colour = Line(20) == "GR" ? -1 : 0;
  session.page_length = LineInt16(21, loc);
  session.expert_mode = Line(22);
  session.conferences = Line(23);
  session.conference = Line(24);
  session.expiration_date = Line(25);
  session.user_record = LineInt16(26, loc);
  session.protocol = Line(27);
  session.uploads = LineInt32(28, loc);
  session.downloads = LineInt32(29, loc);
  session.daily_k_used = LineInt32(30, loc);
  session.daily_k_limit = LineInt32(31, loc);
  session.birth_date = Line(32);
}

// Lines 33 to 52: what only the 52-line DOOR.SYS carries; empty lines of a shorter file read as
// empty texts and zeros.
void ReadDoorSysExtended(int loc) {
  session.main_dir = Line(33);
  session.gen_dir = Line(34);
  session.bbs_sysop_name = Line(35);
  session.alias = Line(36);
  session.event_time = Line(37);
  // Only an exact "Y" counts, stored as 1 here rather than the -1 the CALLINFO.BBS reader uses.
  session.error_corrected = Line(38) == "Y" ? 1 : 0;
  session.ansi_ng_text = Line(39);
  session.record_locking = Line(40);
  session.default_colour = LineInt16(41, loc);
  session.time_credit = LineInt16(42, loc);
  session.last_scan_date = Line(43);
  session.logon_time = Line(44);
  session.logon_minute = MinuteOfDay(Line(44));
  session.last_call_time = Line(45);
  session.max_daily_files = LineInt16(46, loc);
  session.files_today = LineInt32(47, loc);
  session.k_uploaded = LineInt32(48, loc);
  session.k_downloaded = LineInt32(49, loc);
  session.comment = Line(50);
  session.doors_opened = LineInt16(51, loc);
  session.messages_left = LineInt16(52, loc);
}

}  // namespace

void ReadDoorSys() {
  session.drop_kind = kDropDoorSys;
  CheckDropFile(session.drop_file_path, kLocDoorSys);
  constexpr int loc = kLocDoorSys;
  // Fills drop_records.lines from the file, asking for 52 lines; Line and every helper below read
  // from it, so this must run before the three helper calls.
  drop_records.lines = ReadDropLines(session.drop_file_path, 52, true, loc);
  ReadDoorSysLineSettings(loc);
  ReadDoorSysCaller(loc);
  ReadDoorSysExtended(loc);
  if (session.logon_time.empty()) SetLogonToNow();
}

void ReadCallinfoBbs() {
  session.drop_kind = kDropCallinfoBbs;
  CheckDropFile(session.drop_file_path, kLocCallinfo);
  constexpr int loc = kLocCallinfo;
  drop_records.lines = ReadDropLines(session.drop_file_path, 36, true, loc);
  session.caller_name = Line(1);
  static const std::array<const char*, 6> kSpeeds = {"2400", "300",   "1200",
                                                     "9600", "19200", "LOCAL"};
  session.baud_text = Line(2);
  if (Line(2).size() == 1 && Line(2)[0] >= '0' && Line(2)[0] <= '5')
    session.baud_text = kSpeeds[Line(2)[0] - '0'];
  session.city = Line(3);
  session.security_level = LineInt32(4, loc);
  session.minutes_at_start = LineInt16(5, loc);
  session.graphics_text = Line(6);
  session.colour = Line(6) == "COLOR" ? -1 : 0;
  session.password = Line(7);
  session.user_record = LineInt16(8, loc);
  session.minutes_used = LineInt16(9, loc);
  // Keeps the first five characters trimmed, so "14:05 rest" gives "14:05".
  session.logon_time = Trim(Left(Line(11), 5));
  session.logon_minute = MinuteOfDay(session.logon_time);
  session.conferences = Line(12);
  session.files_today = LineInt32(13, loc);
  session.daily_k_limit = LineInt32(14, loc);
  session.daily_k_used = LineInt32(15, loc);
  KeepLineNumber32(16, loc);
  session.home_phone = Line(17);
  // Keeps eight characters with slashes turned into dashes, so "03/15/94 x" gives "03-15-94".
  session.last_call_date = Left(Line(18), 8);
  std::replace(session.last_call_date.begin(), session.last_call_date.end(), '/', '-');
  session.expert_mode = Line(19);
  session.protocol = Line(20);
  session.last_scan_date = Line(21);
  session.times_on = LineInt16(22, loc);
  session.page_length = LineInt16(23, loc);
  session.uploads = LineInt32(25, loc);
  session.downloads = LineInt32(26, loc);
  if (UpperCase(Line(28)) == "LOCAL") session.baud_text = "LOCAL";
  session.com_port_text = Line(29);
  session.com_port = PortNumber(Line(29), false, true);
  if (session.com_port == 0) session.baud_text = "LOCAL";
  session.birth_date = Line(30);
  session.node = 1;
  if (!Line(31).empty()) session.dte_rate = Line(31);
  if (Contains(Line(33), "MNP")) session.error_corrected = -1;
  if (!Line(35).empty()) {
    session.node = LineInt16(35, loc);
    if (session.node <= 0) session.node = 1;
  }
  session.screen_display = -1;
}

void ReadUserinfoDat() {
  session.drop_kind = kDropUserinfoDat;
  CheckDropFile(session.drop_file_path, kLocUserinfo);
  constexpr int loc = kLocUserinfo;
  drop_records.lines = ReadDropLines(session.drop_file_path, 19, true, loc);
  session.caller_name = Line(1);
  session.baud_text = Line(2);
  session.ansi_ng_text = Line(4);
  session.error_corrected = Line(5) == "Y" ? 1 : 0;
  session.logon_time = Trim(Left(Line(6), 5));
  session.logon_minute = MinuteOfDay(session.logon_time);
  session.minutes_at_start = LineInt16(8, loc);
  session.last_conference = LineInt16(10, loc);
  KeepLineNumber16(11, loc);
  KeepLineNumber16(13, loc);
  session.alias = Line(15);
  KeepLineNumber32(17, loc);
  KeepLineNumber32(18, loc);
  session.last_scan_date = Line(19);
}

void ReadChainTxt() {
  session.drop_kind = kDropChainTxt;
  CheckDropFile(session.drop_file_path, kLocChain);
  constexpr int loc = kLocChain;
  drop_records.lines = ReadDropLines(session.drop_file_path, 29, true, loc);
  session.caller_name = Line(3);
  session.last_call_date = Line(8);
  session.security_level = LineInt32(11, loc);
  session.colour = Contains(Line(14), "1") ? -1 : 0;
  session.minutes_at_start = SecondsToMinutes(LineInt32(16, loc), loc);
  session.baud_text = Contains(Line(20), "KB") ? "LOCAL" : Line(20);
  session.com_port = LineInt16(21, loc);
  session.minutes_used = SecondsToMinutes(LineInt32(25, loc), loc);
  session.uploads = LineInt32(27, loc);
  session.downloads = LineInt32(29, loc);
  session.screen_display = -1;
  session.node = 1;
  // Line 24 holds the logon as seconds after midnight; without a usable one the logon is now,
  // as for the other formats that give none.
  double logon_seconds = LeadingNumber(Line(24));
  if (HasLeadingNumber(Line(24)) && logon_seconds >= 0 && logon_seconds < 86400) {
    int seconds = static_cast<int>(logon_seconds);
    // For example, 49530 seconds gives 13 hours and 2730 seconds left, which is 45 whole minutes,
    // so the time is "13:45" and logon_minute is 825.
    session.logon_time = TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds % 3600 / 60);
    session.logon_minute = static_cast<int16_t>(seconds / 60);
  } else {
    SetLogonToNow();
  }
}

void ReadGtuserBbs() {
  session.drop_kind = kDropGtuserBbs;
  CheckDropFile(session.drop_file_path, kLocGtuser);
  constexpr int loc = kLocGtuser;
  // The whole of GTUSER.BBS is one line of blank-separated items.
  drop_records.lines = ReadDropLines(session.drop_file_path, 1, true, loc);
  const std::string& line = Line(1);
  // Blank positions in order; the seventh is looked for one character further on.
  std::array<size_t, 10> blank{};
  for (int k = 1; k <= 9; ++k) {
    // blank[0] stays 0, and the first search starts at 0. The seventh blank is searched for from
    // two past the sixth, so a blank right after the sixth does not end item 7. Fewer than nine
    // blanks throws.
    size_t from = k == 1 ? 0 : blank[k - 1] + (k == 7 ? 2 : 1);
    blank[k] = line.find(' ', from);
    if (blank[k] == std::string::npos)
      throw DoorError{kErrIllegalFunctionCall, loc, "GTUSER.BBS items"};
  }
  auto item = [&](int k) {
    // Item k is the trimmed text between blank k-1 and blank k, so item 2 is what lies between the
    // first and second blanks.
    return Trim(line.substr(blank[k - 1] + 1, blank[k] - blank[k - 1] - 1));
  };

  unsigned char code = static_cast<unsigned char>(line[0]);
  // The first character maps to a level by its code. '0' gives 62 and '9' gives 53; 'A' gives 52
  // and 'Z' gives 27; 'a' gives 26 and 'z' gives 1. Anything else gives 63.
  if (code >= '0' && code <= '9') {
    session.security_level = 110 - code;
  } else if (code >= 'A' && code <= 'Z') {
    session.security_level = 117 - code;
  } else if (code >= 'a' && code <= 'z') {
    session.security_level = 123 - code;
  } else {
    session.security_level = 63;
  }
  session.first_name = item(2);
  // A ";" for the last name becomes one blank, so the caller name ends in two blanks.
  session.last_name = item(3) == ";" ? " " : item(3);
  session.caller_name = session.first_name + " " + session.last_name;
  std::string speed = item(5);
  size_t comma = speed.find(',');
  // "9600,2400" gives a DTE rate of "9600" and a speed of "2400". Without a comma the whole item
  // is the speed and dte_rate is left untouched.
  if (comma != std::string::npos) {
    session.dte_rate = TrimLeft(speed.substr(0, comma));
    session.baud_text = TrimRight(speed.substr(comma + 1));
  } else {
    session.baud_text = speed;
  }
  if (Contains(speed, "LOCAL")) session.baud_text = "LOCAL";
  if (item(6) == "ANSI") session.colour = -1;
  session.last_call_date = item(7);
  // The time limit is the smaller of items 8 and 9.
  int limit = std::min(NumberToInt16(item(8), loc), NumberToInt16(item(9), loc));
  session.logon_time = Right(line, 5);
  session.logon_minute = MinuteOfDay(session.logon_time);
  LocalTime now = platform.clock->Now();
  // Minutes left are the limit minus the minutes since logon. With a limit of 60, a logon at 14:00
  // (840) and the clock at 14:20 (860), left is 40.
  int left = limit - (now.hour * 60 + now.minute - session.logon_minute);
  if (left < -32768 || left > 32767) throw DoorError{kErrOverflow, loc, "minutes out of range"};
  session.minutes_at_start = static_cast<int16_t>(left);
  session.screen_display = -1;
}

void ReadDorinfoDef() {
  session.drop_kind = kDropDorinfoDef;
  CheckDropFile(session.drop_file_path, kLocDorinfo);
  constexpr int loc = kLocDorinfo;
  drop_records.lines = ReadDropLines(session.drop_file_path, 13, true, loc);
  session.drop_bbs_name = Line(1);
  session.bbs_sysop_first_name = Line(2);
  session.bbs_sysop_last_name = Line(3);
  // The speed line goes first, so that COM0 has the last word on a local session.
  session.baud_spec = Line(5);
  size_t blank = Line(5).find(' ');
  if (blank != std::string::npos) session.baud_text = Line(5).substr(0, blank);
  session.com_port_text = Line(4);
  // COM0 marks a local session yet still stores port 1. Any other line that is not a bare "COM1"
  // to "COM4" (no colon) also gives 1.
  if (Line(4) == "COM0") {
    session.baud_text = "LOCAL";
    session.com_port = 1;
  } else {
    session.com_port = PortNumber(Line(4), false, false);
    if (session.com_port == 0) session.com_port = 1;
  }
  session.record_locking = Line(6);
  session.first_name = Line(7);
  session.last_name = Line(8);
  session.city = Line(9);
  session.graphics_text = Line(10);
  // Colour is off only for exactly "0"; any other graphics text turns it on.
  session.colour = Line(10) == "0" ? 0 : -1;
  session.security_level = LineInt32(11, loc);
  session.minutes_at_start = LineInt16(12, loc);
  session.optional_last_line = Line(13);

  session.caller_name = session.first_name + " " + session.last_name;
  // The node comes from the eighth of the path's last twelve characters, so a path ending
  // "DORINFO3.DEF" gives node 3. A result of zero or below becomes 1.
  session.node = NumberToInt16(Mid(Right(session.drop_file_path, 12), 8, 1), loc);
  if (session.node <= 0) session.node = 1;
  session.screen_display = -1;
  // The DTE rate copies the speed, so a local session gets "LOCAL" here too.
  session.dte_rate = session.baud_text;
  SetLogonToNow();
  // The format carries no call history, so times_on and last_call_date get fixed values.
  session.times_on = 1;
  session.last_call_date = "01-01-80";
}

void ReadSfdoorsDat() {
  session.drop_kind = kDropSfdoorsDat;
  // These fields have no line in SFDOORS.DAT. They are set before the file is checked, so they
  // change even if the check fails.
  session.screen_display = -1;
  session.last_call_date = DateMMDDYY(platform.clock->Now());
  SetLogonToNow();
  session.times_on = 1;
  CheckDropFile(session.drop_file_path, kLocSfdoors);
  constexpr int loc = kLocSfdoors;
  drop_records.lines = ReadDropLines(session.drop_file_path, 33, true, loc);
  session.user_record = LineInt16(1, loc);
  session.caller_name = Line(2);
  session.password = Line(3);
  session.first_name = Line(4);
  session.baud_text = LeadingNumber(Line(5)) == 0 ? "LOCAL" : Line(5);
  session.com_port = LineInt16(6, loc);
  session.minutes_at_start = LineInt16(7, loc);
  KeepLineNumber32(8, loc);
  // "true" in any letter case turns on both ANSI and colour. Otherwise both keep their earlier
  // values.
  if (UpperCase(Line(10)) == "TRUE") {
    session.ansi = -1;
    session.colour = -1;
  }
  session.security_level = LineInt32(11, loc);
  session.uploads = LineInt32(12, loc);
  session.downloads = LineInt32(13, loc);
  session.minutes_allowed_today = LineInt16(14, loc);
  KeepLineNumber32(15, loc);
  int32_t logon_seconds = NumberToInt32(Line(15), loc);
  session.logon_time =
      std::to_string(logon_seconds / 3600) + ":" + std::to_string(logon_seconds % 3600 / 60);
  KeepLineNumber32(16, loc);
  if (UpperCase(Line(21)) == "TRUE") session.error_corrected = 1;
  session.node = LineInt16(24, loc);
  KeepLineNumber32(25, loc);
  session.files_today = LineInt32(26, loc);
  session.daily_k_limit = LineInt32(27, loc);
  session.daily_k_used = LineInt32(28, loc);
  session.k_uploaded = LineInt32(29, loc);
  session.k_downloaded = LineInt32(30, loc);
  session.home_phone = Line(31);
  session.city = Line(32);
  if (!Line(33).empty()) session.optional_last_line = Line(33);
}

void ReadTribbsSys() {
  session.drop_kind = kDropTribbsSys;
  CheckDropFile(session.drop_file_path, kLocTribbs);
  constexpr int loc = kLocTribbs;
  drop_records.lines = ReadDropLines(session.drop_file_path, 18, false, loc);
  session.user_record = LineInt16(1, loc);
  session.caller_name = Line(2);
  size_t blank = Line(2).find(' ');
  // A one-word name leaves first_name unchanged.
  if (blank != std::string::npos) session.first_name = Line(2).substr(0, blank);
  session.password = Line(3);
  session.security_level = LineInt32(4, loc);
  session.expert_mode = Trim(Line(5));
  session.ansi = Trim(Line(6)) == "Y" ? -1 : 0;
  session.minutes_at_start = LineInt16(7, loc);
  session.home_phone = Line(8);
  session.city = Line(9);
  session.birth_date = Line(10);
  session.node = LineInt16(11, loc);
  session.com_port = LineInt16(12, loc);
  session.baud_text = Line(13) == "0" ? "LOCAL" : Line(13);
  // A DTE rate of "0" takes the speed chosen above, which may be "LOCAL".
  session.dte_rate = Line(14) == "0" ? session.baud_text : Line(14);
  session.error_corrected = Trim(Line(16)) == "Y" ? -1 : 0;
  session.drop_bbs_name = Line(17);
  session.sysop_name = Trim(Line(18));
  // The trimmed sysop name splits at its first blank, so "A B C" gives "A" and "B C". A one-word
  // name leaves both parts unset.
  blank = session.sysop_name.find(' ');
  if (blank != std::string::npos) {
    session.sysop_first_name = session.sysop_name.substr(0, blank);
    session.sysop_last_name = session.sysop_name.substr(blank + 1);
  }
  session.screen_display = -1;
  SetLogonToNow();
  session.times_on = 1;
  session.last_call_date = "01-01-80";
}

}  // namespace splbay
