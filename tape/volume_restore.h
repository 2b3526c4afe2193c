// splbay-tape RESTORE *.*: every member of a volume into the restore folder, each kind of member
// (file, hard link, folder or symbolic link) by its own rules; nothing overwritten, nothing written
// outside the folder, a summary of what was not restored at the end.
#pragma once

#include <ostream>

#include "restore_command.h"
#include "volume_source.h"

namespace splbay::tape {

// `folder_fd` is the restore folder, which is also the current folder. Returns the exit code.
int RestoreVolume(VolumeSource& source, int folder_fd, const RestoreRequest& r, std::ostream& out);

}  // namespace splbay::tape
