// splbay-tape catalogue: TAPELIST.LST from the volumes of a folder.
#pragma once

#include <ostream>
#include <string>

namespace splbay::tape {

// Writes the catalogue of every volume in `volumes_folder` to `output` (replaced in one step when
// complete; "-" is standard output). A volume unchanged since the last run into the same `output`
// keeps its lines from there, unread, unless `full`; the result is the same either way. Reports
// each volume on `log`. Returns the exit code.
int CatalogueCommand(const std::string& volumes_folder, const std::string& output, bool full,
                     std::ostream& log);

}  // namespace splbay::tape
