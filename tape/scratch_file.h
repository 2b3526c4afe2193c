// The file a restore writes before it has a real name. It lives in the restore folder under a name
// no catalogue gives (.splbay-tape-PID-N), locked while its writer runs, and takes its real name
// only when whole and on disk: a restore that is cut off, however, leaves no damaged file under a
// name that the door or a later restore would take for the restored one.
#pragma once

#include <sys/types.h>

#include <string>

namespace splbay::tape {

struct ScratchFile {
  int fd = -1;
  std::string name;  // in the restore folder
};

// A new scratch file in `folder_fd` with `mode`. False with errno set when none can be made.
bool CreateScratch(int folder_fd, mode_t mode, ScratchFile& file);

// Flushes the file to disk and gives it the name `name` in `dir_fd` (never replacing a file of
// that name), then flushes the folders. "" when done; `existed` when `name` was taken meanwhile.
// The scratch file is gone either way.
std::string CommitScratch(ScratchFile& file, int folder_fd, int dir_fd, const std::string& name,
                          bool& existed);

// Closes and removes a scratch file that is not to be kept.
void DiscardScratch(ScratchFile& file, int folder_fd);

// Removes the scratch files of runs that have ended (killed, or the machine stopped) from the
// folder; those of a run still going are left alone.
void RemoveStaleScratch(int folder_fd);

// For the time of a restore: a hang-up (SIGHUP) and a lost reader of the output (SIGPIPE) do not
// end it; SIGTERM and SIGINT end it after removing the scratch file being written.
void ProtectRestoreFromSignals();

}  // namespace splbay::tape
