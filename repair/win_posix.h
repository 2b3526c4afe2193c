// BAYMEND on Windows: the few POSIX calls it makes, on the Windows C library and Win32. Files are
// opened in binary mode (the catalogue's CR LF are its own), paths come as std::filesystem's
// wide strings, and a rename replaces the file it lands on, as it does on POSIX.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#ifndef EDQUOT
#define EDQUOT 10069  // no disk quotas reach the C library here; WSAEDQUOT's number, never seen
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC O_BINARY  // nothing is inherited unless asked for; binary is what matters here
#endif

namespace baymend_win {

inline int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return EOPNOTSUPP;
    default:
      return EIO;
  }
}

inline int Fail(DWORD error) {
  errno = ErrnoOf(error);
  return -1;
}

}  // namespace baymend_win

inline int stat(const wchar_t* path, struct stat*) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? 0
                                                             : baymend_win::Fail(GetLastError());
}
// A folder cannot be opened as a file here, and needs no flush of its own: MoveFileEx writes the
// rename through. Its stand-in is NUL, which fsync passes over as POSIX does a pipe.
inline int open(const wchar_t* path, int flags, int mode = 0) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return _open("NUL", O_RDONLY | O_BINARY);
  return _wopen(path, flags | O_BINARY, mode);
}
// FlushFileBuffers needs write access, which a file opened for reading lacks: the flush goes
// through a second, writing handle to the same file.
inline int fsync(int fd) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (GetFileType(h) != FILE_TYPE_DISK) {
    errno = EINVAL;
    return -1;
  }
  if (FlushFileBuffers(h)) return 0;
  HANDLE writer =
      ReOpenFile(h, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (writer == INVALID_HANDLE_VALUE) return baymend_win::Fail(GetLastError());
  BOOL flushed = FlushFileBuffers(writer);
  DWORD error = GetLastError();
  CloseHandle(writer);
  return flushed ? 0 : baymend_win::Fail(error);
}
inline int unlink(const wchar_t* path) {
  return DeleteFileW(path) ? 0 : baymend_win::Fail(GetLastError());
}
inline int link(const wchar_t* existing, const wchar_t* name) {
  return CreateHardLinkW(name, existing, nullptr) ? 0 : baymend_win::Fail(GetLastError());
}
inline int rename(const wchar_t* from, const wchar_t* to) {
  return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : baymend_win::Fail(GetLastError());
}
