// What the drop-file readers keep for the writers beyond the session record: the PCBoard records
// byte for byte, the paths found in PCBOARD.DAT, and the lines of a text drop file that the door
// only carries. Program-wide; ResetState clears it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace splbay {

constexpr size_t kPcboardSysSize = 128;
constexpr size_t kUsersRecordSize = 400;
constexpr size_t kUsersSysSize = 258;
constexpr size_t kCallerLogRecordSize = 64;

struct DropRecords {
  std::string pcboard_sys;      // PCBOARD.SYS record 1, kPcboardSysSize bytes as read
  std::string users_record;     // the caller's record of the PCBoard users file, kUsersRecordSize
  std::string users_sys;        // USERS.SYS record 1, kUsersSysSize bytes as read
  std::string users_file_path;  // PCBOARD.DAT line 29, as read
  std::string caller_log_path;  // PCBOARD.DAT line 30, as read

  // Lines of the text drop file as the reader took them (trimmed where the format trims), so the
  // writer can put carried lines back where they came from. Carried number lines are kept in
  // their converted decimal form. Index 0 is line 1.
  std::vector<std::string> lines;
  // How many lines the file really had (`lines` is padded to the format's count).
  size_t lines_read = 0;
  // Number lines whose number lay beyond its field: the value the door took instead (clamped).
  // While the field still holds it, the line goes back as the BBS wrote it.
  struct KeptNumber {
    size_t line;  // from 1
    int64_t value;
  };
  std::vector<KeptNumber> kept_numbers;
};

extern DropRecords g_drop_records;

// Back to the start (nothing read).
void ResetDropRecords();

}  // namespace splbay
