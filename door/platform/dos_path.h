// DOS file names on the host's file system.
#pragma once

#include <string>

namespace splbay {

// Turns a DOS name into a host path, in the file system's style (FileSystem::Style()).
// POSIX: backslashes or slashes, an optional drive letter mapped through the environment variable
// SPLBAY_DRIVE_<X>, a trailing dot for "no extension". A name that does not exist as written is
// looked up component by component without regard to case; the part that still does not exist is
// kept as written, so new files can be created. A drive letter without a mapping gives an empty
// result (not found).
// Windows: the name as written, with backslashes and without the "no extension" dot; a drive
// letter is that drive unless SPLBAY_DRIVE_<X> names a folder for it.
std::string ResolveDosPath(const std::string& dos_name);

}  // namespace splbay
