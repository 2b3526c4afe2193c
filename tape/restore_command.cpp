#include "restore_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "archive_volume.h"
#include "catalogue_lines.h"
#include "dos_names.h"
#include "volume_files.h"

namespace splbay::tape {
namespace {

constexpr const char* kEol = "\r\n";  // the caller's line may be raw: every line ends CR LF

std::string JoinKey(const std::vector<std::string>& components) {
  std::string key;
  for (const std::string& c : components) key += "\\" + c;
  return UpperAscii(key.empty() ? "\\" : key);
}

bool FindVolume(const RestoreRequest& r, VolumeFile& found, std::ostream& out) {
  const std::string number = NormalVolumeNumber(r.volume);
  if (number.empty()) {
    out << "splbay-tape: volume number \"" << r.volume << "\" is not a number" << kEol;
    return false;
  }
  std::vector<VolumeFile> volumes;
  std::string error;
  if (!ListVolumeFiles(r.volumes_folder, volumes, error)) {
    out << "splbay-tape: " << error << kEol;
    return false;
  }
  for (const VolumeFile& v : volumes) {
    if (v.number == number) {
      found = v;
      return true;
    }
  }
  out << "splbay-tape: volume #" << number << " is not in the library (no volume file " << number
      << ".* in " << r.volumes_folder << ")" << kEol;
  return false;
}

// The name a single restored file gets in the folder: its own when DOS could take it (the door
// finds it under the catalogue name whatever its case), else the catalogue's short name.
std::string RestoredName(const std::vector<std::string>& components, const DosPath& dos) {
  const std::string& own = components.back();
  return FitsDos83(UpperAscii(own)) ? own : dos.name;
}

// Writes the current member's data into `fd`: every block where it belongs (sparse members skip
// their holes), each write checked to its last byte, then the full size, the time and, with
// `sync`, the flush to disk. Empty when the file is whole, else why it is not.
std::string WriteMemberData(ArchiveVolume& archive, int fd, bool sync, std::ostream* progress) {
  int64_t written = 0;
  int64_t next_report = 1 << 20;
  const void* block;
  size_t length;
  la_int64_t offset;
  int rc;
  while ((rc = archive_read_data_block(archive.handle(), &block, &length, &offset)) == ARCHIVE_OK) {
    const char* p = static_cast<const char*>(block);
    size_t left = length;
    off_t at = offset;
    while (left > 0) {
      ssize_t n = pwrite(fd, p, left, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::strerror(errno);
      if (n == 0) return std::strerror(ENOSPC);
      p += n;
      left -= static_cast<size_t>(n);
      at += n;
    }
    written = std::max<int64_t>(written, offset + static_cast<int64_t>(length));
    if (progress && written >= next_report) {
      *progress << "  " << SizeText(written, 64) << " bytes" << kEol << std::flush;
      next_report = written + (int64_t{1} << 24);
    }
  }
  if (rc != ARCHIVE_EOF) {
    const char* why = archive_error_string(archive.handle());
    return why ? why : "damaged archive";
  }
  // Only holes are left to add: a file system that cannot hold them says so here.
  if (ftruncate(fd, archive_entry_size(archive.entry())) != 0) return std::strerror(errno);
  timespec times[2] = {{archive_entry_mtime(archive.entry()), 0},
                       {archive_entry_mtime(archive.entry()), 0}};
  futimens(fd, times);
  if (sync && fsync(fd) != 0) return std::strerror(errno);
  return "";
}

// Closes a file written by WriteMemberData; a file that is not whole is removed, so that nothing
// that looks restored is left damaged (a later run would keep it as already there).
std::string FinishFile(int fd, int folder_fd, const std::string& name, std::string failure) {
  if (close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
  if (!failure.empty()) unlinkat(folder_fd, name.c_str(), 0);
  return failure;
}

int RestoreMember(ArchiveVolume& archive, int folder_fd, const std::string& name,
                  const RestoreRequest& r, int64_t size, std::ostream& out) {
  int fd =
      openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) {
      out << "splbay-tape: " << name << " is already in " << r.folder << ", left as it is" << kEol;
    } else {
      out << "splbay-tape: cannot create " << name << " in " << r.folder << ": "
          << std::strerror(errno) << kEol;
    }
    return 3;
  }
  out << "Restoring " << r.tape_path << " (" << SizeText(size, 64) << " bytes) to " << r.folder
      << kEol << std::flush;
  std::string failure = FinishFile(fd, folder_fd, name, WriteMemberData(archive, fd, true, &out));
  if (!failure.empty()) {
    out << "splbay-tape: restore of " << r.tape_path << " failed: " << failure << "; " << name
        << " not restored" << kEol;
    return 2;
  }
  out << "Restored " << r.tape_path << " from volume #" << NormalVolumeNumber(r.volume) << " as "
      << name << ": " << SizeText(archive_entry_size(archive.entry()), 64) << " bytes" << kEol;
  return 0;
}

int RestoreOne(ArchiveVolume& archive, int folder_fd, const RestoreRequest& r, std::ostream& out) {
  const std::string wanted = RequestKey(r.tape_path);
  ShortNameTable names;
  std::string refused;
  ListedMember member;
  int64_t passed = 0;
  while (archive.Next(member)) {
    // A long volume keeps the caller informed that the search goes on.
    if (++passed % 10000 == 0)
      out << "  " << SizeText(passed, 64) << " files passed" << kEol << std::flush;
    MemberPath path = SplitMemberPath(member.name);
    if (!IsCatalogued(member, path)) {
      std::string raw = member.name;
      for (char& c : raw)
        if (c == '/') c = '\\';
      if (RequestKey(raw) == wanted && (path.outside || path.components.empty()))
        refused = member.name;
      continue;
    }
    DosPath dos = names.Assign(path.components);
    if (UpperAscii(dos.folder + dos.name) != wanted && JoinKey(path.components) != wanted) continue;
    return RestoreMember(archive, folder_fd, RestoredName(path.components, dos), r, member.size,
                         out);
  }
  if (!archive.error().empty()) {
    out << "splbay-tape: volume #" << NormalVolumeNumber(r.volume) << ": " << archive.error()
        << kEol;
    return 2;
  }
  if (!refused.empty()) {
    out << "splbay-tape: refused " << refused << ": it would be written outside " << r.folder
        << kEol;
    return 3;
  }
  out << "splbay-tape: " << r.tape_path << " is not on volume #" << NormalVolumeNumber(r.volume)
      << kEol;
  return 2;
}

// Why a member of a whole-volume restore must not be written; empty when it may.
std::string RefusalOf(const ListedMember& member, archive_entry* entry) {
  MemberPath path = SplitMemberPath(member.name);
  if (path.outside) return "its name leads outside the folder";
  if (path.components.empty()) return "it has no name";
  if (const char* target = archive_entry_hardlink(entry)) {
    MemberPath t = SplitMemberPath(target);
    if (t.outside || t.components.empty()) return "it links to a file outside the folder";
  }
  if (archive_entry_filetype(entry) == AE_IFLNK) {
    const char* target = archive_entry_symlink(entry);
    if (!target || !LinkStaysInside(member.name, target))
      return "it links to a place outside the folder";
  }
  mode_t type = archive_entry_filetype(entry);
  if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) return "it is not a file";
  return "";
}

// A member's name below the restore folder: its parts joined by /, without "./" and empty parts.
std::string FolderName(const std::vector<std::string>& components) {
  std::string name;
  for (const std::string& c : components) name += (name.empty() ? "" : "/") + c;
  return name;
}

// The folder that holds the last of `components`, below `folder_fd`, made where missing. No link
// is followed on the way: -1 with errno set when a part is not a folder.
int OpenParent(int folder_fd, const std::vector<std::string>& components) {
  int fd = dup(folder_fd);
  for (size_t i = 0; fd >= 0 && i + 1 < components.size(); ++i) {
    const char* part = components[i].c_str();
    if (mkdirat(fd, part, 0755) != 0 && errno != EEXIST) {
      int err = errno;
      close(fd);
      errno = err;
      return -1;
    }
    int next = openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int err = errno;
    close(fd);
    errno = err;
    fd = next;
  }
  return fd;
}

// True when the file already in the folder holds exactly the member's bytes.
bool SameAsMember(ArchiveVolume& archive, int dir_fd, const std::string& name) {
  int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              st.st_size == archive_entry_size(archive.entry());
  const void* block;
  size_t length;
  la_int64_t offset;
  std::string disk;
  int rc = ARCHIVE_EOF;
  while (same &&
         (rc = archive_read_data_block(archive.handle(), &block, &length, &offset)) == ARCHIVE_OK) {
    disk.resize(length);
    same = pread(fd, disk.data(), length, offset) == static_cast<ssize_t>(length) &&
           disk.compare(0, length, static_cast<const char*>(block), length) == 0;
  }
  close(fd);
  return same && rc == ARCHIVE_EOF;
}

enum class FileOutcome { kRestored, kAlreadyThere, kRefused, kFailed };

// One regular file of a whole-volume restore.
FileOutcome RestoreVolumeFile(ArchiveVolume& archive, int folder_fd, const MemberPath& path,
                              std::ostream& out) {
  const std::string name = FolderName(path.components);
  const std::string& leaf = path.components.back();
  int dir_fd = OpenParent(folder_fd, path.components);
  if (dir_fd < 0) {
    out << "  not restored " << name << ": its folder: " << std::strerror(errno) << kEol;
    return errno == ENOTDIR || errno == ELOOP || errno == EEXIST ? FileOutcome::kRefused
                                                                 : FileOutcome::kFailed;
  }
  mode_t mode = archive_entry_perm(archive.entry()) & 0777;
  int fd = openat(dir_fd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  mode != 0 ? mode : 0644);
  FileOutcome outcome = FileOutcome::kRestored;
  if (fd < 0 && errno == EEXIST) {
    // Never overwritten. The same bytes count as restored; anything else is reported.
    if (SameAsMember(archive, dir_fd, leaf)) {
      out << "  kept " << name << ": already there, the same" << kEol;
      outcome = FileOutcome::kAlreadyThere;
    } else {
      out << "  not restored " << name << ": a different file of that name is already there"
          << kEol;
      outcome = FileOutcome::kRefused;
    }
  } else if (fd < 0) {
    out << "  not restored " << name << ": " << std::strerror(errno) << kEol;
    outcome = FileOutcome::kFailed;
  } else {
    std::string failure =
        FinishFile(fd, dir_fd, leaf, WriteMemberData(archive, fd, false, nullptr));
    if (!failure.empty()) {
      out << "  not restored " << name << ": " << failure << kEol;
      outcome = FileOutcome::kFailed;
    } else {
      out << "  " << name << " (" << SizeText(archive_entry_size(archive.entry()), 64) << " bytes)"
          << kEol << std::flush;
    }
  }
  close(dir_fd);
  return outcome;
}

int RestoreVolume(ArchiveVolume& archive, int folder_fd, const RestoreRequest& r,
                  std::ostream& out) {
  // Folders and links through libarchive, with relative names below the folder (the current
  // one), so that its checks of every path component apply from the folder down. Files are
  // written here, where every write is checked to its end.
  struct archive* disk = archive_write_disk_new();
  archive_write_disk_set_options(
      disk, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_NO_OVERWRITE | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
  out << "Restoring volume #" << NormalVolumeNumber(r.volume) << " to " << r.folder << kEol
      << std::flush;
  int64_t restored = 0;
  int64_t bytes = 0;
  std::vector<std::string> not_restored;
  bool failed = false;
  ListedMember member;
  while (archive.Next(member)) {
    MemberPath path = SplitMemberPath(member.name);
    mode_t type = archive_entry_filetype(archive.entry());
    // The archive's own top folder ("./" of tar -C dir .) is the restore folder itself.
    if (!path.outside && path.components.empty() && type == AE_IFDIR) continue;
    std::string why = RefusalOf(member, archive.entry());
    if (!why.empty()) {
      out << "  refused " << member.name << ": " << why << kEol;
      not_restored.push_back(member.name);
      continue;
    }
    const std::string name = FolderName(path.components);
    if (member.regular) {
      FileOutcome outcome = RestoreVolumeFile(archive, folder_fd, path, out);
      if (outcome == FileOutcome::kRestored || outcome == FileOutcome::kAlreadyThere) {
        bytes += member.size;
        ++restored;
      } else {
        failed = failed || outcome == FileOutcome::kFailed;
        not_restored.push_back(name);
      }
      continue;
    }
    // A link or folder that is already there keeps its place: never overwritten.
    struct stat st;
    if (type != AE_IFDIR && lstat(name.c_str(), &st) == 0) {
      out << "  kept " << name << ": already there" << kEol;
      not_restored.push_back(name);
      continue;
    }
    archive_entry_copy_pathname(archive.entry(), name.c_str());
    if (const char* target = archive_entry_hardlink(archive.entry()))
      archive_entry_copy_hardlink(archive.entry(),
                                  FolderName(SplitMemberPath(target).components).c_str());
    archive_entry_set_perm(archive.entry(), archive_entry_perm(archive.entry()) & 0777);
    int rc = archive_write_header(disk, archive.entry());
    bool data_failed = false;
    if (rc >= ARCHIVE_WARN && archive_entry_size(archive.entry()) > 0) {
      // A link that carries the data (cpio gives it to the last link of a file). libarchive only
      // warns about a write that came short, so anything but OK is a failure here.
      const void* block;
      size_t length;
      la_int64_t offset;
      while ((rc = archive_read_data_block(archive.handle(), &block, &length, &offset)) ==
             ARCHIVE_OK) {
        if (archive_write_data_block(disk, block, length, offset) != ARCHIVE_OK) {
          data_failed = true;
          break;
        }
      }
      if (rc == ARCHIVE_EOF) rc = ARCHIVE_OK;
    }
    if (rc >= ARCHIVE_WARN) rc = archive_write_finish_entry(disk);
    if (data_failed || rc < ARCHIVE_WARN) {
      const char* e = archive_error_string(disk);
      out << "  not restored " << name << ": " << (e ? e : "cannot write it") << kEol;
      not_restored.push_back(name);
      if (data_failed) {
        // Both names of a linked file share the damaged data.
        failed = true;
        unlink(name.c_str());
        if (const char* target = archive_entry_hardlink(archive.entry())) unlink(target);
      }
      continue;
    }
    ++restored;
    if (member.size > 0 && type == AE_IFREG) bytes += member.size;
  }
  archive_write_close(disk);
  archive_write_free(disk);
  const std::string volume = NormalVolumeNumber(r.volume);
  if (!archive.error().empty()) {
    out << "splbay-tape: volume #" << volume << ": " << archive.error() << kEol;
    return 2;
  }
  // Whatever the file system still holds back (a delayed write error) shows here.
  if (syncfs(folder_fd) != 0) {
    out << "splbay-tape: volume #" << volume << ": the restore folder " << r.folder
        << " could not be written to disk: " << std::strerror(errno) << kEol;
    return 2;
  }
  out << "Restored volume #" << volume << ": " << restored << " entries, " << SizeText(bytes, 64)
      << " bytes";
  if (!not_restored.empty()) {
    out << "; " << not_restored.size() << " not restored:";
    for (size_t i = 0; i < not_restored.size() && i < 10; ++i) out << " " << not_restored[i];
    if (not_restored.size() > 10) out << " and " << not_restored.size() - 10 << " more";
  }
  out << kEol;
  if (!not_restored.empty())
    out << "splbay-tape: volume #" << volume << " is not whole in " << r.folder << ": "
        << not_restored.size() << " not restored" << kEol;
  return failed ? 2 : not_restored.empty() ? 0 : 3;
}

}  // namespace

std::string RequestKey(const std::string& tape_path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : tape_path + "\\") {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return JoinKey(parts);
}

bool LinkStaysInside(const std::string& link_name, const std::string& target) {
  if (target.empty() || target[0] == '/') return false;
  MemberPath link = SplitMemberPath(link_name);
  if (link.outside || link.components.empty()) return false;
  // Going up is counted only through the real folders above the link: a ".." after a name
  // could climb out of whatever that name turns out to be (another link), so it is refused.
  int depth = static_cast<int>(link.components.size()) - 1;
  bool went_down = false;
  size_t start = 0;
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    std::string part = target.substr(start, end - start);
    if (part == "..") {
      if (went_down || --depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      went_down = true;
    }
    start = end + 1;
  }
  return true;
}

int RestoreCommand(const RestoreRequest& r, std::ostream& out) {
  VolumeFile volume;
  if (!FindVolume(r, volume, out)) return 2;
  int folder_fd = open(r.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) {
    out << "splbay-tape: restore folder " << r.folder << ": " << std::strerror(errno) << kEol;
    return 2;
  }
  ArchiveVolume archive;
  int code;
  if (!archive.Open(volume.path)) {
    out << "splbay-tape: volume #" << volume.number << ": " << archive.error() << kEol;
    code = 2;
  } else if (r.tape_path == "*.*") {
    if (fchdir(folder_fd) != 0) {
      out << "splbay-tape: restore folder " << r.folder << ": " << std::strerror(errno) << kEol;
      code = 2;
    } else {
      code = RestoreVolume(archive, folder_fd, r, out);
    }
  } else {
    out << "Searching volume #" << volume.number << " for " << r.tape_path << kEol << std::flush;
    code = RestoreOne(archive, folder_fd, r, out);
  }
  close(folder_fd);
  return code;
}

}  // namespace splbay::tape
