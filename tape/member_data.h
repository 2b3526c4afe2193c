// The data of a volume's current member, written into a file or compared with one.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "volume_source.h"

namespace splbay::tape {

// Writes the current member's data into `fd`: every block where it belongs (sparse members skip
// their holes), each write checked to its last byte, then the full size and the time `mtime`.
// Never past `limit`, the size the catalogue gives the member (which the door checked against the
// free space and the caller's allowance): a member whose data runs past it sets `too_big` and
// stops there. Empty when the file is whole, else why it is not. `progress`, when given, hears
// of every 16 MB.
std::string WriteMemberData(VolumeSource& source, int fd, int64_t limit, int64_t mtime,
                            std::ostream* progress, bool& too_big);

// True when the file `name` in `dir_fd` holds exactly the current member's `size` bytes.
bool SameAsMember(VolumeSource& source, int64_t size, int dir_fd, const std::string& name);

// True when two files hold the same bytes.
bool SameFiles(int dir_a, const std::string& a, int dir_b, const std::string& b);

}  // namespace splbay::tape
