/*
 * Makes folders and symbolic links on disk through libarchive's disk writer, one entry per Write,
 * keeping existing files and refusing "..", absolute names and symbolic links on the way. Finish
 * closes the writer, which sets folder times last; the destructor calls it when it was not called.
 */
#include "link_writer.h"

#include <archive_entry.h>

namespace splbay::tape {

LinkWriter::LinkWriter() : disk_(archive_write_disk_new()) {
  archive_write_disk_set_options(
      disk_, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_NO_OVERWRITE | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                 ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
}

LinkWriter::~LinkWriter() {
  Finish();
  archive_write_free(disk_);
}

void LinkWriter::Finish() {
  if (!finished_) archive_write_close(disk_);
  finished_ = true;
}

std::string LinkWriter::Write(const VolumeMember& member, const std::string& name) {
  archive_entry* entry = archive_entry_new();
  archive_entry_copy_pathname(entry, name.c_str());
  // Write expects a folder or a symbolic link; only a link gets a target.
  archive_entry_set_filetype(entry, member.kind == MemberKind::kFolder ? AE_IFDIR : AE_IFLNK);
  if (member.kind == MemberKind::kSymlink)
    archive_entry_copy_symlink(entry, member.symlink.c_str());
  archive_entry_set_perm(entry, member.perm & 0777);
  archive_entry_set_mtime(entry, static_cast<time_t>(member.mtime), 0);
  archive_entry_set_size(entry, 0);
  int rc = archive_write_header(disk_, entry);
  // A warning counts as success; the entry is finished only after its header was written.
  if (rc >= ARCHIVE_WARN) rc = archive_write_finish_entry(disk_);
  archive_entry_free(entry);
  if (rc >= ARCHIVE_WARN) return "";
  // The writer's own reason, else a fixed one.
  const char* e = archive_error_string(disk_);
  return e ? e : "cannot write it";
}

}  // namespace splbay::tape
