// A volume that is one archive file, read through libarchive in the archive's own member order.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>

#include "volume_source.h"

namespace splbay::tape {

class ArchiveVolume : public VolumeSource {
 public:
  ArchiveVolume();
  ~ArchiveVolume() override;
  ArchiveVolume(const ArchiveVolume&) = delete;
  ArchiveVolume& operator=(const ArchiveVolume&) = delete;

  bool Open(const std::string& path);
  bool Next(VolumeMember& member) override;
  BlockRead ReadBlock(DataBlock& block) override;

 private:
  archive* archive_ = nullptr;
  archive_entry* entry_ = nullptr;
};

}  // namespace splbay::tape
