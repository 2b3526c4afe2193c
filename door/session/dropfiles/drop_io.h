// Shared pieces of the drop-file readers and writers: line reading, fixed-record fields, and file
// writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/platform/error_codes.h"

namespace splbay {

// Lines 1..count of a text file named by a DOS path (fewer in the file: the rest are empty),
// each with its blanks removed at both ends when `trim` is set. Open errors become DoorError.
std::vector<std::string> ReadDropLines(const std::string& dos_path, size_t count, bool trim,
                                       int location);
// The lines of a text drop file as the readers keep them (g_drop_records): lines 1..count, each
// trimmed when `trim` is set (fewer in the file: the rest are empty), then every further line the
// BBS wrote, as it wrote it, up to a limit that no drop file comes near.
void ReadCarriedLines(const std::string& dos_path, size_t count, bool trim, int location);
// Replaces the file named by a DOS path with the lines, each ended by CR LF, in one step.
void WriteDropLines(const std::string& dos_path, const std::vector<std::string>& lines,
                    int location);
// Replaces a host file's whole content in one step; errors become DoorError.
void WriteWholeFile(const std::string& host_path, std::string_view bytes, int location);

// Numbers written back as plain decimal (NumberString in helpers.h gives the sign position).
std::string NumberText(int64_t n);
// "Y" when flag equals `yes_value`, else "N".
std::string YesNoText(int flag, int yes_value);

// The current time as HH:MM, and the session's logon set from it.
std::string NowHHMM();
void SetLogonToNow();

// Fixed-record fields: little-endian integers and blank-padded text.
int16_t GetInt16(const std::string& record, size_t offset);
int32_t GetInt32(const std::string& record, size_t offset);
uint8_t GetByte(const std::string& record, size_t offset);
std::string GetText(const std::string& record, size_t offset, size_t size);
void PutInt16(std::string& record, size_t offset, int16_t value);
void PutInt32(std::string& record, size_t offset, int32_t value);
void PutByte(std::string& record, size_t offset, uint8_t value);
// The text padded with blanks or cut to `size`.
void PutText(std::string& record, size_t offset, size_t size, const std::string& text);
// NUL bytes turned into blanks (USERS.SYS text fields are NUL-padded).
std::string NulToBlank(std::string text);

// The PCBOARD.SYS beside a USERS.SYS drop file: the last 9 characters of the path replaced.
std::string SiblingPcboardSysPath();

// A carried line kept by the reader (line 1 is n = 1); empty when the reader had no such line.
const std::string& CarriedLine(size_t n);
void SetCarriedLine(size_t n, const std::string& text);
// What a writer puts on number line n: the line as the BBS wrote it when its number lay beyond
// the field and the door still holds the value it took instead; else `written`.
std::string NumberLineText(size_t n, int64_t value, const std::string& written);
// Adds the lines the BBS wrote after the ones a writer made, so none is lost on the way back.
void AppendBbsLines(std::vector<std::string>& lines);

}  // namespace splbay
