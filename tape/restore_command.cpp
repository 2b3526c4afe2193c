#include "restore_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  int64_t written = 0;
  int64_t next_report = 1 << 20;
  const void* block;
  size_t length;
  la_int64_t offset;
  int rc;
  std::string failure;
  while ((rc = archive_read_data_block(archive.handle(), &block, &length, &offset)) == ARCHIVE_OK) {
    // Sparse members skip their holes: the file is written where each block belongs.
    const char* p = static_cast<const char*>(block);
    size_t left = length;
    off_t at = offset;
    while (left > 0) {
      ssize_t n = pwrite(fd, p, left, at);
      if (n < 0) {
        if (errno == EINTR) continue;
        failure = std::strerror(errno);
        break;
      }
      p += n;
      left -= static_cast<size_t>(n);
      at += n;
    }
    if (!failure.empty()) break;
    written = std::max<int64_t>(written, offset + static_cast<int64_t>(length));
    if (written >= next_report) {
      out << "  " << SizeText(written, 64) << " bytes" << kEol << std::flush;
      next_report = written + (int64_t{1} << 24);
    }
  }
  if (failure.empty() && rc != ARCHIVE_EOF) {
    const char* why = archive_error_string(archive.handle());
    failure = why ? why : "damaged archive";
  }
  if (failure.empty() && ftruncate(fd, archive_entry_size(archive.entry())) != 0)
    failure = std::strerror(errno);
  if (failure.empty()) {
    timespec times[2] = {{archive_entry_mtime(archive.entry()), 0},
                         {archive_entry_mtime(archive.entry()), 0}};
    futimens(fd, times);
  }
  if (close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
  if (!failure.empty()) {
    unlinkat(folder_fd, name.c_str(), 0);  // no half file that looks like a restored one
    out << "splbay-tape: restore of " << r.tape_path << " failed: " << failure << kEol;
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

int RestoreVolume(ArchiveVolume& archive, const RestoreRequest& r, std::ostream& out) {
  // Relative names below the folder, so that libarchive's checks of every path component apply
  // from the folder down.
  struct archive* disk = archive_write_disk_new();
  archive_write_disk_set_options(
      disk, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_NO_OVERWRITE | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
  out << "Restoring volume #" << NormalVolumeNumber(r.volume) << " to " << r.folder << kEol
      << std::flush;
  int64_t restored = 0, skipped = 0;
  int64_t bytes = 0;
  ListedMember member;
  while (archive.Next(member)) {
    std::string why = RefusalOf(member, archive.entry());
    if (!why.empty()) {
      out << "  refused " << member.name << ": " << why << kEol;
      ++skipped;
      continue;
    }
    // A member that is already there keeps its file: never overwritten.
    struct stat st;
    if (archive_entry_filetype(archive.entry()) != AE_IFDIR &&
        lstat(member.name.c_str(), &st) == 0) {
      out << "  kept " << member.name << ": already there" << kEol;
      ++skipped;
      continue;
    }
    archive_entry_set_perm(archive.entry(), archive_entry_perm(archive.entry()) & 0777);
    int rc = archive_write_header(disk, archive.entry());
    if (rc >= ARCHIVE_WARN && archive_entry_size(archive.entry()) > 0) {
      const void* block;
      size_t length;
      la_int64_t offset;
      while ((rc = archive_read_data_block(archive.handle(), &block, &length, &offset)) ==
             ARCHIVE_OK) {
        if (archive_write_data_block(disk, block, length, offset) < ARCHIVE_WARN) {
          rc = ARCHIVE_FAILED;
          break;
        }
      }
      if (rc == ARCHIVE_EOF) rc = ARCHIVE_OK;
    }
    if (rc >= ARCHIVE_WARN) rc = archive_write_finish_entry(disk);
    if (rc < ARCHIVE_WARN) {
      const char* e = archive_error_string(disk);
      out << "  refused " << member.name << ": " << (e ? e : "cannot write it") << kEol;
      ++skipped;
      continue;
    }
    if (member.regular) {
      out << "  " << member.name << " (" << SizeText(member.size, 64) << " bytes)" << kEol
          << std::flush;
      bytes += member.size;
    }
    ++restored;
  }
  archive_write_close(disk);
  archive_write_free(disk);
  if (!archive.error().empty()) {
    out << "splbay-tape: volume #" << NormalVolumeNumber(r.volume) << ": " << archive.error()
        << kEol;
    return 2;
  }
  out << "Restored volume #" << NormalVolumeNumber(r.volume) << ": " << restored << " entries, "
      << SizeText(bytes, 64) << " bytes";
  if (skipped > 0) out << "; " << skipped << " not restored";
  out << kEol;
  return skipped > 0 ? 3 : 0;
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
      code = RestoreVolume(archive, r, out);
    }
  } else {
    out << "Searching volume #" << volume.number << " for " << r.tape_path << kEol << std::flush;
    code = RestoreOne(archive, folder_fd, r, out);
  }
  close(folder_fd);
  return code;
}

}  // namespace splbay::tape
