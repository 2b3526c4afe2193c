// A DOS name's drive letter and the folder the sysop maps it to (SPLBAY_DRIVE_<X>). Header-only
// and free of the platform interfaces, so that the door and the tape tool, which links nothing of
// the door, map a drive the same way.
#pragma once

#include <string>

namespace splbay {

inline bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The environment variable that maps drive `letter`, in either case: SPLBAY_DRIVE_C.
inline std::string DriveVariable(char letter) {
  return "SPLBAY_DRIVE_" + std::string(1, static_cast<char>(letter & ~0x20));
}

// For a name that starts with a drive letter ("C:\RESTORE\"): `base` becomes the folder that
// `getenv` (a variable's name to its value, empty when unset) gives for the drive, without
// trailing slashes, and `name` loses the drive and the separators after it. False, both left as
// they are, when the name has no drive letter or the drive has no mapping.
template <typename Getenv>
bool TakeMappedDrive(std::string& name, std::string& base, Getenv getenv) {
  if (name.size() < 2 || name[1] != ':' || !IsDriveLetter(name[0])) return false;
  std::string mapped = getenv(DriveVariable(name[0]));
  if (mapped.empty()) return false;
  while (mapped.size() > 1 && mapped.back() == '/') mapped.pop_back();
  base = mapped;
  size_t rest = 2;
  while (rest < name.size() && (name[rest] == '/' || name[rest] == '\\')) ++rest;
  name.erase(0, rest);
  return true;
}

}  // namespace splbay
