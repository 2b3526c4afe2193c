/*
 * Opens a volume as a FolderVolume or an ArchiveVolume according to its folder flag; when Open
 * fails, the source's own error text is copied into `error` and null is returned.
 */
#include "volume_source.h"

#include "archive_volume.h"
#include "folder_volume.h"

namespace splbay::tape {

std::unique_ptr<VolumeSource> OpenVolume(const VolumeFile& volume, std::string& error) {
  if (volume.folder) {
    auto folder = std::make_unique<FolderVolume>();
    if (folder->Open(volume.path)) return folder;
    error = folder->error();
    return nullptr;
  }
  auto archive = std::make_unique<ArchiveVolume>();
  if (archive->Open(volume.path)) return archive;
  error = archive->error();
  return nullptr;
}

}  // namespace splbay::tape
