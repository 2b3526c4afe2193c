// What the last catalogue run knew, kept beside the catalogue (TAPELIST.LST.stamps): where each
// volume's lines are in the catalogue and the stamp the volume had when they were read. A later
// run copies the lines of every volume whose stamp is the same instead of reading it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace splbay::tape {

struct CataloguedVolume {
  std::string number;
  uint64_t stamp = 0;
  int64_t offset = 0;  // of its header line in the catalogue
  int64_t length = 0;  // of its lines, header to last file line
  int64_t files = 0;
  int64_t total = 0;
};

struct CatalogueState {
  uint64_t folder = 0;  // VolumesFolderStamp
  uint64_t zone = 0;    // TimeZoneStamp
  int64_t catalogue_size = 0;
  uint64_t catalogue_hash = 0;  // FNV-1a of the whole catalogue the lines are in
  std::vector<CataloguedVolume> volumes;
};

// The state file that goes with the catalogue `output`.
std::string StatePath(const std::string& output);

// False with `why` set when the file is missing or is not one this program wrote whole.
bool ReadCatalogueState(const std::string& path, CatalogueState& state, std::string& why);

// Replaces the file in one step. False with `error` set when it cannot be written.
bool WriteCatalogueState(const std::string& path, const CatalogueState& state, std::string& error);

}  // namespace splbay::tape
