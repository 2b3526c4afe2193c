// The two ways control leaves normal flow in the door.
#pragma once

#include <string>

namespace splbay {

// A run-time error: the error number of the door's error table and the location number of the
// failing statement (both named in error_codes.h). Thrown where the failure
// happens; main catches it once and hands it to ReportError.
struct DoorError {
  int number = 0;
  int location = 0;
  std::string detail;  // operating-system text for the sysop's eyes only (never shown to a caller)
};

// The program ends here with the exit code set so far. Thrown by ExitDoor, ReportError and the
// few plain program ends, so that main restores the terminal before the process exits.
struct ProgramEnd {
  int exit_code = 0;
};

// What a failure concerning a file is about: the file's name and the system's reason
// ("TAPELIST.LST: No such file or directory").
std::string FileFailure(const std::string& name, int err);
// The error for a failed operation on a file: its number from the errno value, the name and reason
// as its detail.
DoorError FileError(int err, int location, const std::string& name);

// Why a write of one of the door's own records (FileSystem::ReplaceOwnFile, AppendOwnFile) failed:
// a refusal of a link or a file that is not the door's own in words, else the system's reason.
std::string OwnFileReason(int err);
// The error for such a write: "Permission denied" for a refusal, the name and reason as detail.
DoorError OwnFileError(int err, int location, const std::string& name);

// Maps an errno value to the door's error number (ENOENT -> 53, ENOSPC -> 61, ...).
int ErrorNumberForErrno(int err);

}  // namespace splbay
