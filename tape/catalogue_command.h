// splbay-tape catalogue: TAPELIST.LST from the volume files of a folder.
#pragma once

#include <ostream>
#include <string>

namespace splbay::tape {

// Writes the catalogue of every volume in `volumes_folder` to `output` (replaced in one step when
// complete; "-" is standard output). Reports each volume on `log`. Returns the exit code.
int CatalogueCommand(const std::string& volumes_folder, const std::string& output,
                     std::ostream& log);

}  // namespace splbay::tape
