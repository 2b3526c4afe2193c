// DOS file names on a Linux file system.
#pragma once

#include <string>

namespace splbay {

// Turns a DOS name (backslashes or slashes, an optional drive letter mapped through the
// environment variable SPLBAY_DRIVE_<X>, a trailing dot for "no extension") into a host path.
// A name that does not exist as written is looked up component by component without regard to
// case; the part that still does not exist is kept as written, so new files can be created.
// A drive letter without a mapping gives an empty result (not found).
std::string ResolveDosPath(const std::string& dos_name);

}  // namespace splbay
