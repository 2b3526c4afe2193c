// Reading the BBS's drop file at start-up and writing it back at exit.
#pragma once

#include <cstdint>
#include <string>

#include "door/drop_format.h"
#include "door/platform/platform.h"

namespace splbay {

// Number from a drop-file item: the leading number (sign, digits, decimal point, &H / &O; blanks,
// tabs and line feeds skipped anywhere), 0 when there is none; not yet rounded. This is the rule
// for what a BBS wrote; what the sysop or the caller typed is read by ReadDecimalNumber
// (helpers.h).
double LeadingNumber(const std::string& text);
// True when the text starts with a number under the same rule (so "0" counts, "abc" does not).
bool HasLeadingNumber(const std::string& text);
// The same rounded half to even and checked against the field's width (overflow: error 6).
int16_t NumberToInt16(const std::string& text, int location);
int32_t NumberToInt32(const std::string& text, int location);
// Whether the door works with a number item (time, level, allowance, node, port) or only carries
// it back to the BBS.
enum class NumberUse : uint8_t { kCarried, kUsed };
// Line n of the text drop file being read, as a number of the field's width. A BBS may write any
// number on a line the door only carries (32768 files a day), so a number beyond the field never
// stops the session: the door takes the nearest value the field holds, the line goes back as the
// BBS wrote it, and a number the door works with gets a warning line in SPLBAY.ERR.
int16_t DropLineInt16(size_t n, int location, NumberUse use);
int32_t DropLineInt32(size_t n, int location, NumberUse use);
// The same for a number that is only part of a line (nothing to write back); `what` names it in
// the warning.
int16_t DropItemInt16(const std::string& text, int location, const std::string& what);
// A handle of the caller's line: an int32's range, up to kLargestLineHandle (platform.h).
LineHandle NumberToLineHandle(const std::string& text, int location);

// A yes/no item: -1 for exactly "Y", else 0.
int16_t YesNoFlag(const std::string& item);
// A PCBoard flag item: -1 for exactly "-1", else 0.
int16_t PcbFlag(const std::string& item);
// The flag as PCBoard writes it: "-1" or " 0".
std::string PcbFlagText(int16_t flag);
// Minute of the day of an HH:MM text: the first two characters times 60 plus the last two.
int16_t MinuteOfDay(const std::string& hhmm);

// Returns when the drop file can be opened for reading; otherwise shows the error and reports
// error 53 with the reader's location code.
void CheckDropFile(const std::string& path, int location);
// What the sysop reads when the drop file cannot be opened: the path as written and in full, and
// where it was named.
std::string DropFileUnreadable(const std::string& path);

// Fills g_session from the drop file at g_session.drop_file_path with the reader of `format` (the
// format's row records it in drop_kind first), then the first name from the full name when the
// file gave none, and local_mode from the file's baud rate. kNone reads nothing.
void ReadDropFile(DropFormat format);

// Readers (GETSYS: the drop-file reader module, as the source files' first lines name it). Each
// fills g_session from the file named by g_session.drop_file_path.
void ReadPcboardSys();
void ReadUsersSys();
// The users file and caller log paths of PCBoard's configuration, found beside the drop file of
// `format` (kPcboardSys or kUsersSys) unless PCBDAT names it.
void ReadPcboardDat(DropFormat format);
void ReadDoorSys();
void ReadCallinfoBbs();
void ReadChainTxt();
void ReadDorinfoDef();
void ReadSfdoorsDat();
void ReadUserinfoDat();
void ReadGtuserBbs();
void ReadTribbsSys();
// USERINFO.DAT adds to the DOOR.SYS of its own folder: that one first, then USERINFO.DAT.
void ReadUserinfoSession();
// The reader and writer of no format.
void ReadNothing();
// DOOR32.SYS also tells how the caller is handed over (g_line.comm_type and g_line.handle).
void ReadDoor32Sys();

// Writers (PUTSYS: the drop-file writer module). WriteDropFile calls the one of
// g_session.drop_kind's row.
void WriteDropFile();
// The BBS takes nothing back from this format: the file stays as the BBS wrote it.
void WriteNothing();
// At exit without a format (no reader ran): the sysop sees that nothing could be written.
void ShowWriteError();
void WritePcboardSys();
void WriteUsersSys();
void WriteDoorSys();
void WriteCallinfoBbs();
void WriteUserinfoDat();
void WriteDorinfoDef();
void WriteSfdoorsDat();
void WriteTribbsSys();
// Removes the temporary copies of this session's drop files that a door killed during its
// write-back left behind (each may hold the caller's password).
void RemoveStaleDropCopies();
// Appends the four goodbye records to PCBoard's caller log of this node.
void AppendCallerLog();

// PCBoard's day number of a date (year with century), kept in 16 bits.
int16_t PcbDayNumber(int year, int month, int day);

}  // namespace splbay
