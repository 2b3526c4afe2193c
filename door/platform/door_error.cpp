#include "door/platform/door_error.h"

#include <cerrno>
#include <cstring>

#include "door/platform/error_codes.h"

namespace splbay {

// The door's one table from system errors to error numbers. BAYMEND and SHELL keep their own
// (they share no code with the door) and answer a refused access with 75, the row their message
// tables have; the door's table has "Permission denied" (70) for it.
int ErrorNumberForErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case ENOSPC:
#ifdef EDQUOT  // no disk quotas in the Windows C library
    case EDQUOT:
#endif
      return kErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrPermissionDenied;
    case EEXIST:
      return kErrFileAlreadyExists;
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return kErrPathFileAccess;
    case ENAMETOOLONG:
    case EINVAL:
      return kErrBadFileName;
    case ENXIO:
    case ENODEV:
      return kErrDeviceUnavailable;
    case EMFILE:
    case ENFILE:
      return kErrTooManyFiles;
    default:
      return kErrDeviceIo;
  }
}

std::string FileFailure(const std::string& name, int err) {
  return name + ": " + std::strerror(err);
}

DoorError FileError(int err, int location, const std::string& name) {
  return DoorError{ErrorNumberForErrno(err), location, FileFailure(name, err)};
}

std::string OwnFileReason(int err) {
  if (err == ELOOP) return "a link is in its place; not written through it";
  if (err == EPERM)
    return "not a plain file of the door's own account with a single name; not written into it";
  return std::strerror(err);
}

DoorError OwnFileError(int err, int location, const std::string& name) {
  int number = err == ELOOP ? kErrPermissionDenied : ErrorNumberForErrno(err);
  return DoorError{number, location, name + ": " + OwnFileReason(err)};
}

}  // namespace splbay
