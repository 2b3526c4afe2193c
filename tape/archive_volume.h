// One volume file read through libarchive, member by member, data in blocks.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>

#include "catalogue_lines.h"

namespace splbay::tape {

class ArchiveVolume {
 public:
  ArchiveVolume();
  ~ArchiveVolume();
  ArchiveVolume(const ArchiveVolume&) = delete;
  ArchiveVolume& operator=(const ArchiveVolume&) = delete;

  bool Open(const std::string& path);
  // The next member; false at the end or on an error (error() then says which).
  bool Next(ListedMember& member);
  archive* handle() { return archive_; }
  archive_entry* entry() { return entry_; }
  const std::string& error() const { return error_; }

 private:
  archive* archive_ = nullptr;
  archive_entry* entry_ = nullptr;
  std::string error_;
};

}  // namespace splbay::tape
