// The drop-file formats the door reads, one row each: everything that differs between them
// beyond the reader's and writer's own lines. A new format is one enumerator and one row (the
// table is in door/session/dropfiles/drop_formats.cpp, beside the readers and writers it names);
// a row without a writer does not compile.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace splbay {

// Also the session record's drop_kind: the value is the kind code the BBS world knows the format
// by (1 PCBOARD.SYS ... 10 TRIBBS.SYS); kNone when no reader ran (a local session without a drop
// file, or a start-up that ended first).
enum class DropFormat : int16_t {
  kNone = 0,
  kPcboardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallinfoBbs = 4,
  kChainTxt = 5,
  kDorinfoDef = 6,  // DORINFOx.DEF: "DORINFO" anywhere in the name's last 12 characters
  kSfdoorsDat = 7,
  kUserinfoDat = 8,  // read after the DOOR.SYS of its own folder
  kGtuserBbs = 9,
  kTribbsSys = 10,
  kDoor32Sys = 11,
};
constexpr int kDropFormatCount = 11;  // kPcboardSys .. kDoor32Sys

// Where the caller's download allowance comes from, for the restore check.
enum class Allowance : uint8_t {
  kNone,          // the format carries none
  kPcboardBytes,  // download_bytes_allowed (the PCBOARD.SYS kilobyte limit times 1024)
  kDailyK,        // daily_k_limit less daily_k_used, in kilobytes
};

struct DropFormatRow {
  DropFormat format;
  // The name as the sysop reads it ("DORINFOx.DEF"), and how a path is matched against it: the
  // path's ending, or (DORINFOx.DEF) `match` anywhere in the last 12 characters.
  const char* name;
  const char* match;
  bool match_in_last12;
  // References, not pointers: a row without its reader or writer does not compile.
  void (&read)();      // fills the session record from session.drop_file_path
  void (&write)();     // the write-back at exit; WriteNothing where the BBS takes nothing back
  int read_location;   // the location code of the reader's errors (CheckDropFile and numbers)
  int write_location;  // the writer's; 0 where nothing is written
  bool pcboard;        // a PCBoard session: the sysop-flag keys act and the status line shows it
  // The value error_corrected holds for "yes": the formats disagree (1 or -1), and each writer
  // tests for the value its own reader stores.
  int16_t error_corrected_yes;
  Allowance allowance;
  // Added to the allowance format's name where the sysop is told which formats carry one.
  const char* allowance_note;
  // Configuration lines the session kit takes: 4, or 6 where the drop file names neither port
  // nor node (lines 5 and 6 do).
  int kit_lines;
  // The caller's goodbye ends with exit code 1 instead of 62 (the BBS's own convention).
  bool short_logoff_code;
  // The place in the list the sysop reads when the drop-file path names no format (1 first).
  int refusal_rank;
};

// Every format, in the order a path's name is tried (also the order of the usage text).
std::span<const DropFormatRow> DropFormats();
// The row of a format; kNone has a row of its own whose writer shows the write error.
const DropFormatRow& DropFormatRowOf(DropFormat format);
// The format a drop file's path names, by its ending (case ignored); kNone for none.
DropFormat DropFormatOf(const std::string& path);
// The names of every format, as the usage text lists them: "A, B ... or K".
std::string DropFormatNames();
// The same in the order of the sysop's start-up refusal.
std::string DropFormatNamesForRefusal();
// The names of the formats that carry a download allowance, joined with ", " and `last_joint`
// before the last one, each with its allowance note when `with_notes`.
std::string AllowanceFormatNames(const std::string& last_joint, bool with_notes);

}  // namespace splbay
