#include "door/display/sys/door_error.h"

#include <cerrno>
#include <cstring>

namespace splbay {

int ErrorNumberForErrno(int err) {
  switch (err) {
    case ENOENT:
      return 53;  // File not found
    case ENOTDIR:
      return 76;  // Path not found
    case ENOSPC:
    case EDQUOT:
      return 61;  // Disk Full
    case EACCES:
    case EPERM:
    case EROFS:
      return 70;  // Permission denied
    case EEXIST:
      return 58;  // File Already Exists
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return 75;  // Path/File access error
    case ENAMETOOLONG:
    case EINVAL:
      return 64;  // Bad file name
    case ENXIO:
    case ENODEV:
      return 68;  // Device unavailable
    case EMFILE:
    case ENFILE:
      return 67;
    default:
      return 57;  // Device I/O Error
  }
}

std::string FileFailure(const std::string& name, int err) {
  return name + ": " + std::strerror(err);
}

DoorError FileError(int err, int location, const std::string& name) {
  return DoorError{ErrorNumberForErrno(err), location, FileFailure(name, err)};
}

}  // namespace splbay
