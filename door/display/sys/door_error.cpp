#include "door/display/sys/door_error.h"

#include <cerrno>

#include "door/display/sys/error_codes.h"

namespace splbay {

int ErrorNumberForErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case ENOSPC:
    case EDQUOT:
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

}  // namespace splbay
