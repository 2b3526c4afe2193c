// A whole volume's catalogue text from its listing, in memory: the header with the total, then
// the file lines, as splbay-tape's catalogue command writes them through its scratch file.
#pragma once

#include <string>
#include <vector>

#include "catalogue_lines.h"

namespace splbay::tape {

inline std::string CatalogueText(const std::string& number,
                                 const std::vector<ListedMember>& listing) {
  VolumeCatalogue volume;
  std::string body;
  for (const ListedMember& member : listing) body += volume.Add(member);
  return VolumeHeaderLines(number, volume.total_size()) + body;
}

}  // namespace splbay::tape
