// The table of drop-file formats (door/drop_format.h): one row per format, and everything made
// from it, the choice by the file's name and the lists the sysop reads.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "door/drop_format.h"
#include "door/platform/error_codes.h"
#include "door/platform/helpers.h"
#include "door/session/dropfiles/drop_files.h"

namespace splbay {
namespace {

using enum DropFormat;

// In the order a path's name is tried: DOOR32.SYS and DORINFOx.DEF must not be taken for
// another format, and no earlier ending is the tail of a later one.
constexpr std::array<DropFormatRow, kDropFormatCount> kRows = {{
    {.format = kPcboardSys,
     .name = "PCBOARD.SYS",
     .match = "PCBOARD.SYS",
     .match_in_last12 = false,
     .read = ReadPcboardSys,
     .write = WritePcboardSys,
     .read_location = kLocPcboardSys,
     .write_location = kLocWritePcboard,
     .pcboard = true,
     .error_corrected_yes = 1,
     .allowance = Allowance::kPcboardBytes,
     .allowance_note = "",
     .kit_lines = 4,
     .short_logoff_code = false,
     .refusal_rank = 4},
    {.format = kUsersSys,
     .name = "USERS.SYS",
     .match = "USERS.SYS",
     .match_in_last12 = false,
     .read = ReadUsersSys,
     .write = WriteUsersSys,
     .read_location = kLocUsersSys,
     .write_location = kLocWriteUsersSys,
     .pcboard = true,
     .error_corrected_yes = 1,
     .allowance = Allowance::kPcboardBytes,
     .allowance_note = "",
     .kit_lines = 4,
     .short_logoff_code = false,
     .refusal_rank = 3},
    {.format = kDoorSys,
     .name = "DOOR.SYS",
     .match = "DOOR.SYS",
     .match_in_last12 = false,
     .read = ReadDoorSys,
     .write = WriteDoorSys,
     .read_location = kLocDoorSys,
     .write_location = kLocWriteDoorSys,
     .pcboard = false,
     .error_corrected_yes = 1,
     .allowance = Allowance::kDailyK,
     .allowance_note = " <52 LINE>",
     .kit_lines = 4,
     .short_logoff_code = false,
     .refusal_rank = 2},
    {.format = kDoor32Sys,
     .name = "DOOR32.SYS",
     .match = "DOOR32.SYS",
     .match_in_last12 = false,
     .read = ReadDoor32Sys,
     .write = WriteNothing,
     .read_location = kLocDoor32,
     .write_location = 0,
     .pcboard = false,
     .error_corrected_yes = -1,
     .allowance = Allowance::kNone,
     .allowance_note = "",
     .kit_lines = 4,
     .short_logoff_code = false,
     .refusal_rank = 1},
    {.format = kCallinfoBbs,
     .name = "CALLINFO.BBS",
     .match = "CALLINFO.BBS",
     .match_in_last12 = false,
     .read = ReadCallinfoBbs,
     .write = WriteCallinfoBbs,
     .read_location = kLocCallinfo,
     .write_location = kLocWriteCallinfo,
     .pcboard = false,
     .error_corrected_yes = -1,
     .allowance = Allowance::kDailyK,
     .allowance_note = "",
     .kit_lines = 4,
     .short_logoff_code = true,
     .refusal_rank = 5},
    {.format = kChainTxt,
     .name = "CHAIN.TXT",
     .match = "CHAIN.TXT",
     .match_in_last12 = false,
     .read = ReadChainTxt,
     .write = WriteNothing,
     .read_location = kLocChain,
     .write_location = 0,
     .pcboard = false,
     .error_corrected_yes = -1,
     .allowance = Allowance::kNone,
     .allowance_note = "",
     .kit_lines = 4,
     .short_logoff_code = false,
     .refusal_rank = 9},
    {.format = kDorinfoDef,
     .name = "DORINFOx.DEF",
     .match = "DORINFO",
     .match_in_last12 = true,
     .read = ReadDorinfoDef,
     .write = WriteDorinfoDef,
     .read_location = kLocDorinfo,
     .write_location = kLocWriteDorinfo,
     .pcboard = false,
     .error_corrected_yes = -1,
     .allowance = Allowance::kNone,
     .allowance_note = "",
     .kit_lines = 4,
     .short_logoff_code = false,
     .refusal_rank = 7},
    {.format = kSfdoorsDat,
     .name = "SFDOORS.DAT",
     .match = "SFDOORS.DAT",
     .match_in_last12 = false,
     .read = ReadSfdoorsDat,
     .write = WriteSfdoorsDat,
     .read_location = kLocSfdoors,
     .write_location = kLocWriteSfdoors,
     .pcboard = false,
     .error_corrected_yes = 1,
     .allowance = Allowance::kNone,
     .allowance_note = "",
     .kit_lines = 4,
     .short_logoff_code = false,
     .refusal_rank = 8},
    {.format = kUserinfoDat,
     .name = "USERINFO.DAT",
     .match = "USERINFO.DAT",
     .match_in_last12 = false,
     .read = ReadUserinfoSession,
     .write = WriteUserinfoDat,
     .read_location = kLocUserinfo,
     .write_location = kLocWriteUserinfo,
     .pcboard = false,
     .error_corrected_yes = 1,
     .allowance = Allowance::kNone,
     .allowance_note = "",
     .kit_lines = 4,
     .short_logoff_code = true,
     .refusal_rank = 6},
    {.format = kGtuserBbs,
     .name = "GTUSER.BBS",
     .match = "GTUSER.BBS",
     .match_in_last12 = false,
     .read = ReadGtuserBbs,
     .write = WriteNothing,
     .read_location = kLocGtuser,
     .write_location = 0,
     .pcboard = false,
     .error_corrected_yes = -1,
     .allowance = Allowance::kNone,
     .allowance_note = "",
     .kit_lines = 6,
     .short_logoff_code = false,
     .refusal_rank = 10},
    {.format = kTribbsSys,
     .name = "TRIBBS.SYS",
     .match = "TRIBBS.SYS",
     .match_in_last12 = false,
     .read = ReadTribbsSys,
     .write = WriteTribbsSys,
     .read_location = kLocTribbs,
     .write_location = kLocWriteTribbs,
     .pcboard = false,
     .error_corrected_yes = -1,
     .allowance = Allowance::kNone,
     .allowance_note = "",
     .kit_lines = 4,
     .short_logoff_code = false,
     .refusal_rank = 11},
}};

// No reader ran: nothing to read, and at exit the sysop is told that nothing could be written.
constexpr DropFormatRow kNoFormat = {.format = kNone,
                                     .name = "",
                                     .match = "",
                                     .match_in_last12 = false,
                                     .read = ReadNothing,
                                     .write = ShowWriteError,
                                     .read_location = 0,
                                     .write_location = 0,
                                     .pcboard = false,
                                     .error_corrected_yes = -1,
                                     .allowance = Allowance::kNone,
                                     .allowance_note = "",
                                     .kit_lines = 4,
                                     .short_logoff_code = false,
                                     .refusal_rank = 0};

// Every format has exactly one row (each row's reader and writer are references, never missing).
constexpr bool EveryFormatOnce() {
  // The array is indexed by format code, so slot 0 stays unused and codes 1..kDropFormatCount
  // count directly. A code outside that range fails, which also catches a row left out of the
  // initializer, since it would be value-initialized with code 0. A second row with the same code
  // also fails, so with kDropFormatCount rows and no repeats every code has its row.
  std::array<int, kDropFormatCount + 1> seen{};
  for (const DropFormatRow& row : kRows) {
    const int code = static_cast<int>(row.format);
    // The post-increment compares the count from before this row: the first kDoorSys row sees 0, a
    // second would see 1 and fail.
    if (code < 1 || code > kDropFormatCount || seen[code]++ != 0) return false;
  }
  return true;
}
// Checked while compiling, so a table edit that repeats or drops a format stops the build instead
// of making DropFormatRowOf fall back to kNoFormat at run time.
static_assert(EveryFormatOnce(), "one row per DropFormat, kPcboardSys .. kDoor32Sys");
// The ranks must be a permutation of 1..kDropFormatCount. DropFormatNamesForRefusal relies on this
// to fill each slot of its vector exactly once, at index rank - 1, never out of bounds.
constexpr bool RefusalRanksArePlaces() {
  std::array<int, kDropFormatCount + 1> seen{};
  for (const DropFormatRow& row : kRows) {
    if (row.refusal_rank < 1 || row.refusal_rank > kDropFormatCount) return false;
    if (seen[row.refusal_rank]++ != 0) return false;
  }
  return true;
}
static_assert(RefusalRanksArePlaces(), "refusal_rank is a place 1..kDropFormatCount");

// The size check comes first so the subtraction cannot wrap. An empty tail always matches.
// Example: "C:\PCB\PCBOARD.SYS" ends with "PCBOARD.SYS".
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "A, B, C or D".
std::string JoinNames(const std::vector<std::string>& names, const std::string& last_joint) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // When i + 1 equals the size, this is the last name, so last_joint goes before it instead of
    // the comma.
    if (i > 0) text += i + 1 == names.size() ? last_joint : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

// A view of the static table in matching order. It never includes kNoFormat.
std::span<const DropFormatRow> DropFormats() {
  return kRows;
}

// A linear search. kNone, or any format without a row, gets kNoFormat. Its read is ReadNothing and
// its write is ShowWriteError, so callers may call read() or write() on the result without
// checking.
const DropFormatRow& DropFormatRowOf(DropFormat format) {
  for (const DropFormatRow& row : kRows) {
    if (row.format == format) return row;
  }
  return kNoFormat;
}

// Upper-casing makes the match ignore case. The first row that matches wins, so table order
// decides between names.
DropFormat DropFormatOf(const std::string& path) {
  const std::string upper = UpperCase(path);
  // A DORINFO row may match anywhere in the last 12 characters, because its digit varies. Example:
  // "C:\BBS\DORINFO1.DEF" gives "DORINFO1.DEF", which contains "DORINFO". Every other row must end
  // with its match text.
  const std::string last12 = upper.size() > 12 ? upper.substr(upper.size() - 12) : upper;
  for (const DropFormatRow& row : kRows) {
    const bool named = row.match_in_last12 ? last12.find(row.match) != std::string::npos
                                           : EndsWith(upper, row.match);
    if (named) return row.format;
  }
  // No row matched, for example a path ending in "EXITINFO.BBS": ReadDropFile then reads nothing.
  return kNone;
}

// In table order: "PCBOARD.SYS, USERS.SYS, DOOR.SYS, … or TRIBBS.SYS".
std::string DropFormatNames() {
  std::vector<std::string> names;
  for (const DropFormatRow& row : kRows) names.emplace_back(row.name);
  return JoinNames(names, " or ");
}

// Ordered by refusal_rank instead of table order: DOOR32.SYS (rank 1) comes first, then DOOR.SYS,
// USERS.SYS, PCBOARD.SYS and CALLINFO.BBS, and TRIBBS.SYS (rank 11) comes last.
std::string DropFormatNamesForRefusal() {
  std::vector<std::string> names(kRows.size());
  for (const DropFormatRow& row : kRows) names[row.refusal_rank - 1] = row.name;
  return JoinNames(names, " or ");
}

std::string AllowanceFormatNames(const std::string& last_joint, bool with_notes) {
  std::vector<std::string> names;
  for (const DropFormatRow& row : kRows) {
    if (row.allowance == Allowance::kNone) continue;
    names.push_back(std::string(row.name) + (with_notes ? row.allowance_note : ""));
  }
  return JoinNames(names, last_joint);
}

}  // namespace splbay
