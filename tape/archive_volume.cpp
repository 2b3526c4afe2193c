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

namespace {

MemberKind KindOf(mode_t type) {
  switch (type) {
    case AE_IFREG:
      return MemberKind::kFile;
    case AE_IFDIR:
      return MemberKind::kFolder;
    case AE_IFLNK:
      return MemberKind::kSymlink;
    default:
      return MemberKind::kOther;
  }
}

}  // namespace

bool ArchiveVolume::Next(VolumeMember& member) {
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
  member.kind = KindOf(archive_entry_filetype(entry_));
  const char* hardlink = archive_entry_hardlink(entry_);
  const char* symlink = archive_entry_symlink(entry_);
  member.hardlink = hardlink ? hardlink : "";
  member.symlink = symlink ? symlink : "";
  member.perm = archive_entry_perm(entry_) & 0777;
  // A file is catalogued where its data is. A hard link that brings none (tar's) points back to a
  // member that had it; one that brings it (cpio's last link) is the member with the data, and the
  // earlier names of that file (several links, no data yet) get none.
  const bool linked = hardlink != nullptr;
  const bool data_later = archive_entry_nlink(entry_) > 1 && member.size == 0;
  member.regular = member.kind == MemberKind::kFile && (linked ? member.size > 0 : !data_later);
  return true;
}

BlockRead ArchiveVolume::ReadBlock(DataBlock& block) {
  const void* data;
  size_t length;
  la_int64_t offset;
  int rc = archive_read_data_block(archive_, &data, &length, &offset);
  if (rc == ARCHIVE_EOF) return BlockRead::kEnd;
  if (rc != ARCHIVE_OK) {
    const char* why = archive_error_string(archive_);
    error_ = why ? why : "damaged archive";
    return BlockRead::kError;
  }
  block.data = static_cast<const char*>(data);
  block.length = length;
  block.offset = offset;
  return BlockRead::kBlock;
}

}  // namespace splbay::tape
