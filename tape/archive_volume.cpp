#include "archive_volume.h"

namespace splbay::tape {

ArchiveVolume::ArchiveVolume() : archive_(archive_read_new()) {
  archive_read_support_filter_all(archive_);
  archive_read_support_format_all(archive_);
}

ArchiveVolume::~ArchiveVolume() {
  archive_read_free(archive_);
}

bool ArchiveVolume::Open(const std::string& path) {
  if (archive_read_open_filename(archive_, path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    const char* why = archive_error_string(archive_);
    error_ = path + ": " + (why ? why : "not an archive");
    return false;
  }
  return true;
}

bool ArchiveVolume::Next(ListedMember& member) {
  int r = archive_read_next_header(archive_, &entry_);
  if (r == ARCHIVE_EOF) return false;
  if (r < ARCHIVE_WARN) {
    const char* why = archive_error_string(archive_);
    error_ = why ? why : "damaged archive";
    return false;
  }
  const char* name = archive_entry_pathname(entry_);
  member.name = name ? name : "";
  member.size = archive_entry_size_is_set(entry_) ? archive_entry_size(entry_) : 0;
  member.mtime = archive_entry_mtime_is_set(entry_) ? archive_entry_mtime(entry_) : 0;
  // A file is catalogued where its data is. A hard link that brings none (tar's) points back to a
  // member that had it; one that brings it (cpio's last link) is the member with the data, and the
  // earlier names of that file (several links, no data yet) get none.
  const bool linked = archive_entry_hardlink(entry_) != nullptr;
  const bool data_later = archive_entry_nlink(entry_) > 1 && member.size == 0;
  member.regular =
      archive_entry_filetype(entry_) == AE_IFREG && (linked ? member.size > 0 : !data_later);
  return true;
}

}  // namespace splbay::tape
