// A volume's stamp: a number that changes whenever what the catalogue would say of the volume may
// have changed, found without reading a byte of the volume's data. For an archive file: its
// name, device, inode, size, modification and change times. For a volume folder: the same of the
// folder and of everything below it (no link followed).
#pragma once

#include <cstdint>
#include <string>

#include "volume_files.h"

namespace splbay::tape {

// False when the volume cannot be looked at (it is then read, and that says why).
bool VolumeStamp(const VolumeFile& volume, uint64_t& stamp);

// The volumes folder itself: its path, device and inode. 0 when it cannot be looked at.
uint64_t VolumesFolderStamp(const std::string& folder);

// The local time zone as the catalogue's dates see it: a catalogue line written under another
// zone would give other dates.
uint64_t TimeZoneStamp();

}  // namespace splbay::tape
