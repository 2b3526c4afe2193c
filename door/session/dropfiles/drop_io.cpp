/*
 * Shared input and output for the drop-file readers and writers. Text files are opened through
 * g_platform.files after ResolveDosPath, and a failed open becomes a FileError. ReadCarriedLines
 * stores a text file's lines in g_drop_records, and CarriedLine, NumberLineText and AppendBbsLines
 * later hand them to the writers, so it must run first in a session. Writers then replace files in
 * one step through WriteAtomic. The fixed-record helpers use at(), so an offset past the record's
 * end throws instead of reading stray bytes.
 */
#include "door/session/dropfiles/drop_io.h"

#include <cerrno>

#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/platform/text_lines.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session/dropfiles/drop_records.h"
#include "door/session_record.h"

namespace splbay {

// The vector is sized to count up front, so lines the file lacks stay empty and lines after count
// are never read.
std::vector<std::string> ReadDropLines(const std::string& dos_path, size_t count, bool trim,
                                       int location) {
  int err = 0;
  std::unique_ptr<LineSource> source = g_platform.files->OpenLines(ResolveDosPath(dos_path), err);
  // An open that fails without an error code is reported as ENOENT, so the FileError always
  // carries a code.
  if (!source) throw FileError(err ? err : ENOENT, location, dos_path);
  std::vector<std::string> lines(count);
  std::string line;
  for (size_t i = 0; i < count && source->NextLine(line); ++i) lines[i] = trim ? Trim(line) : line;
  return lines;
}

void ReadCarriedLines(const std::string& dos_path, size_t count, bool trim, int location) {
  // Far beyond any format's length, and a bound on what a hostile file can make the door hold.
  constexpr size_t kMostLines = 256;
  int err = 0;
  std::unique_ptr<LineSource> source = g_platform.files->OpenLines(ResolveDosPath(dos_path), err);
  if (!source) throw FileError(err ? err : ENOENT, location, dos_path);
  std::vector<std::string> lines;
  std::string line;
  // Only the first count lines are trimmed. Later lines are kept exactly as written, because
  // writers copy them back.
  while (lines.size() < kMostLines && source->NextLine(line))
    lines.push_back(trim && lines.size() < count ? Trim(line) : line);
  // Recorded before the padding, so AppendBbsLines knows the real count. Example: count 11 and a
  // 13-line file gives 13; a 9-line file gives 9, padded to 11 empty-ended lines.
  g_drop_records.lines_read = lines.size();
  if (lines.size() < count) lines.resize(count);
  g_drop_records.lines = std::move(lines);
  // Kept numbers refer to line numbers of the file just replaced, so the old ones are cleared.
  g_drop_records.kept_numbers.clear();
}

void WriteDropLines(const std::string& dos_path, const std::vector<std::string>& lines,
                    int location) {
  WriteWholeFile(ResolveDosPath(dos_path), JoinDosLines(lines.data(), lines.size()), location);
}

void WriteWholeFile(const std::string& host_path, std::string_view bytes, int location) {
  int err = g_platform.files->WriteAtomic(host_path, bytes);
  if (err) throw FileError(err, location, host_path);
}

std::string NumberText(int64_t n) {
  return std::to_string(n);
}

std::string YesNoText(int flag, int yes_value) {
  return flag == yes_value ? "Y" : "N";
}

std::string NowHHMM() {
  return TimeHHMM(g_platform.clock->Now());
}

void SetLogonToNow() {
  g_session.logon_time = NowHHMM();
  g_session.logon_minute = MinuteOfDay(g_session.logon_time);
}

// Little-endian order: bytes 0x34, 0x12 give 0x1234 (4660), and 0xFF, 0xFF give -1.
int16_t GetInt16(const std::string& record, size_t offset) {
  return static_cast<int16_t>(GetByte(record, offset) | (GetByte(record, offset + 1) << 8));
}

int32_t GetInt32(const std::string& record, size_t offset) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(GetByte(record, offset + i)) << (8 * i);
  return static_cast<int32_t>(v);
}

uint8_t GetByte(const std::string& record, size_t offset) {
  return static_cast<uint8_t>(record.at(offset));
}

std::string GetText(const std::string& record, size_t offset, size_t size) {
  return record.substr(offset, size);
}

void PutInt16(std::string& record, size_t offset, int16_t value) {
  uint16_t v = static_cast<uint16_t>(value);
  PutByte(record, offset, static_cast<uint8_t>(v & 0xFF));
  PutByte(record, offset + 1, static_cast<uint8_t>(v >> 8));
}

void PutInt32(std::string& record, size_t offset, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) PutByte(record, offset + i, static_cast<uint8_t>(v >> (8 * i)));
}

void PutByte(std::string& record, size_t offset, uint8_t value) {
  record.at(offset) = static_cast<char>(value);
}

// The field keeps its exact size, so the record length never changes. Example: with size 5, "AB"
// becomes "AB   " and "ABCDEFG" becomes "ABCDE".
void PutText(std::string& record, size_t offset, size_t size, const std::string& text) {
  std::string field = text.substr(0, size);
  field.resize(size, ' ');
  record.replace(offset, size, field);
}

std::string NulToBlank(std::string text) {
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

// A static empty string lets a missing line, n = 0 or beyond the stored lines, still return a
// valid reference.
const std::string& CarriedLine(size_t n) {
  static const std::string kEmpty;
  if (n < 1 || n > g_drop_records.lines.size()) return kEmpty;
  return g_drop_records.lines[n - 1];
}

// Grows the stored lines as needed; n = 0 is ignored.
void SetCarriedLine(size_t n, const std::string& text) {
  if (n < 1) return;
  if (g_drop_records.lines.size() < n) g_drop_records.lines.resize(n);
  g_drop_records.lines[n - 1] = text;
}

std::string NumberLineText(size_t n, int64_t value, const std::string& written) {
  for (const auto& kept : g_drop_records.kept_numbers)
    if (kept.line == n && kept.value == value) return CarriedLine(n);
  return written;
}

void AppendBbsLines(std::vector<std::string>& lines) {
  for (size_t n = lines.size() + 1; n <= g_drop_records.lines_read; ++n)
    lines.push_back(CarriedLine(n));
}

}  // namespace splbay
