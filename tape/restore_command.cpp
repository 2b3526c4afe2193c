#include "restore_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "archive_volume.h"
#include "catalogue_lines.h"
#include "dos_names.h"
#include "flat_hash.h"
#include "scratch_file.h"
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

// The name a single restored file gets in the folder: its own when the catalogue lists it under
// that name (the door finds it under the catalogue name whatever its case), else the catalogue's
// short name. A member whose own name another member took first (dup.txt twice, a.txt and A.TXT)
// is DUP~1.TXT in the catalogue and on the disk alike, never the other member's name.
std::string RestoredName(const std::vector<std::string>& components, const DosPath& dos) {
  const std::string& own = components.back();
  return UpperAscii(own) == dos.name ? own : dos.name;
}

// True when every part of a request key is a DOS 8.3 name: such a request names a catalogue entry,
// and only the member catalogued under it answers (never one whose own name merely matches).
bool IsDosKey(const std::string& key) {
  MemberPath parts = SplitMemberPath(key);
  for (const std::string& part : parts.components)
    if (!FitsDos83(part)) return false;
  return !parts.components.empty();
}

// Writes the current member's data into `fd`: every block where it belongs (sparse members skip
// their holes), each write checked to its last byte, then the full size and the time. Never past
// `limit`, the size the catalogue gives the member (which the door checked against the free space
// and the caller's allowance): a member whose data runs past it sets `too_big` and stops there.
// Empty when the file is whole, else why it is not.
std::string WriteMemberData(ArchiveVolume& archive, int fd, int64_t limit, std::ostream* progress,
                            bool& too_big) {
  too_big = false;
  int64_t written = 0;
  int64_t next_report = 1 << 20;
  const void* block;
  size_t length;
  la_int64_t offset;
  int rc;
  while ((rc = archive_read_data_block(archive.handle(), &block, &length, &offset)) == ARCHIVE_OK) {
    if (offset < 0 || offset > limit || static_cast<int64_t>(length) > limit - offset) {
      too_big = true;
      return "its data runs past the " + SizeText(limit, 64) + " bytes its header gives";
    }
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
  if (ftruncate(fd, limit) != 0) return std::strerror(errno);
  timespec times[2] = {{archive_entry_mtime(archive.entry()), 0},
                       {archive_entry_mtime(archive.entry()), 0}};
  futimens(fd, times);
  return "";
}

int RestoreMember(ArchiveVolume& archive, int folder_fd, const std::string& name,
                  const RestoreRequest& r, int64_t size, std::ostream& out) {
  struct stat st;
  if (fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    out << "splbay-tape: " << name << " is already in " << r.folder << ", left as it is" << kEol;
    return 3;
  }
  ScratchFile scratch;
  if (!CreateScratch(folder_fd, 0644, scratch)) {
    out << "splbay-tape: cannot create " << name << " in " << r.folder << ": "
        << std::strerror(errno) << kEol;
    return 3;
  }
  out << "Restoring " << r.tape_path << " (" << SizeText(size, 64) << " bytes) to " << r.folder
      << kEol << std::flush;
  bool too_big = false;
  std::string failure = WriteMemberData(archive, scratch.fd, size, &out, too_big);
  bool existed = false;
  if (failure.empty()) {
    failure = CommitScratch(scratch, folder_fd, folder_fd, name, existed);
  } else {
    DiscardScratch(scratch, folder_fd);
  }
  if (existed) {
    out << "splbay-tape: " << name << " is already in " << r.folder << ", left as it is" << kEol;
    return 3;
  }
  if (too_big) {
    out << "splbay-tape: refused " << r.tape_path << ": " << failure << "; " << name
        << " not restored" << kEol;
    return 3;
  }
  if (!failure.empty()) {
    out << "splbay-tape: restore of " << r.tape_path << " failed: " << failure << "; " << name
        << " not restored" << kEol;
    return 2;
  }
  out << "Restored " << r.tape_path << " from volume #" << NormalVolumeNumber(r.volume) << " as "
      << name << ": " << SizeText(size, 64) << " bytes" << kEol;
  return 0;
}

int RestoreOne(ArchiveVolume& archive, int folder_fd, const RestoreRequest& r, std::ostream& out) {
  const std::string wanted = RequestKey(r.tape_path);
  const bool dos_key = IsDosKey(wanted);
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
    if (UpperAscii(dos.folder + dos.name) != wanted &&
        (dos_key || JoinKey(path.components) != wanted))
      continue;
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
  // A hard link carries no type of its own in tar: it is another name of a file.
  if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK && !archive_entry_hardlink(entry))
    return "it is not a file";
  return "";
}

// A member's name below the restore folder: its parts joined by /, without "./" and empty parts.
std::string FolderName(const std::vector<std::string>& components) {
  std::string name;
  for (const std::string& c : components) name += (name.empty() ? "" : "/") + c;
  return name;
}

// The folder that holds the last of `components`, below `folder_fd`, made where missing when
// `make`. No link is followed on the way: -1 with errno set when a part is not a folder.
int OpenParent(int folder_fd, const std::vector<std::string>& components, bool make = true) {
  int fd = dup(folder_fd);
  for (size_t i = 0; fd >= 0 && i + 1 < components.size(); ++i) {
    const char* part = components[i].c_str();
    if (make && mkdirat(fd, part, 0755) != 0 && errno != EEXIST) {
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

// True when two files hold the same bytes.
bool SameFiles(int dir_a, const std::string& a, int dir_b, const std::string& b) {
  int fa = openat(dir_a, a.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  int fb = openat(dir_b, b.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat sa, sb;
  bool same = fa >= 0 && fb >= 0 && fstat(fa, &sa) == 0 && fstat(fb, &sb) == 0 &&
              S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) && sa.st_size == sb.st_size;
  std::string ba(65536, '\0'), bb(65536, '\0');
  while (same) {
    ssize_t na = read(fa, ba.data(), ba.size());
    ssize_t nb = na > 0 ? read(fb, bb.data(), static_cast<size_t>(na)) : 0;
    if (na <= 0) {
      same = na == 0;
      break;
    }
    same = na == nb && std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) == 0;
  }
  if (fa >= 0) close(fa);
  if (fb >= 0) close(fb);
  return same;
}

// A name below the folder as a 64-bit hash (FNV-1a), the same on every system.
uint64_t NameHash(const std::string& name) {
  uint64_t h = 14695981039346656037ull;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

enum class FileOutcome { kRestored, kAlreadyThere, kRefused, kFailed };

// One file of a whole-volume restore with its data from the archive (an empty one without), written
// under a scratch name and named only when whole.
FileOutcome RestoreVolumeFile(ArchiveVolume& archive, int folder_fd, const MemberPath& path,
                              int64_t size, bool with_data, mode_t mode, std::ostream& out) {
  const std::string name = FolderName(path.components);
  const std::string& leaf = path.components.back();
  int dir_fd = OpenParent(folder_fd, path.components);
  if (dir_fd < 0) {
    out << "  not restored " << name << ": its folder: " << std::strerror(errno) << kEol;
    return errno == ENOTDIR || errno == ELOOP || errno == EEXIST ? FileOutcome::kRefused
                                                                 : FileOutcome::kFailed;
  }
  FileOutcome outcome = FileOutcome::kRestored;
  struct stat st;
  ScratchFile scratch;
  if (fstatat(dir_fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // Never overwritten. The same bytes count as restored; anything else is reported.
    if (with_data ? SameAsMember(archive, dir_fd, leaf) : S_ISREG(st.st_mode) && st.st_size == 0) {
      out << "  kept " << name << ": already there, the same" << kEol;
      outcome = FileOutcome::kAlreadyThere;
    } else {
      out << "  not restored " << name << ": a different file of that name is already there"
          << kEol;
      outcome = FileOutcome::kRefused;
    }
  } else if (!CreateScratch(folder_fd, mode != 0 ? mode : 0644, scratch)) {
    out << "  not restored " << name << ": " << std::strerror(errno) << kEol;
    outcome = FileOutcome::kFailed;
  } else {
    bool too_big = false;
    std::string failure =
        with_data ? WriteMemberData(archive, scratch.fd, size, nullptr, too_big) : std::string();
    bool existed = false;
    if (failure.empty()) {
      failure = CommitScratch(scratch, folder_fd, dir_fd, leaf, existed);
    } else {
      DiscardScratch(scratch, folder_fd);
    }
    if (too_big) {
      out << "  refused " << name << ": " << failure << kEol;
      outcome = FileOutcome::kRefused;
    } else if (existed) {
      out << "  not restored " << name << ": a different file of that name is already there"
          << kEol;
      outcome = FileOutcome::kRefused;
    } else if (!failure.empty()) {
      out << "  not restored " << name << ": " << failure << kEol;
      outcome = FileOutcome::kFailed;
    } else {
      out << "  " << name << " (" << SizeText(size, 64) << " bytes)" << kEol << std::flush;
    }
  }
  close(dir_fd);
  return outcome;
}

// A second name for a file restored before (a hard link): `to` becomes a link to `from`, both
// below the folder. Only a regular file is linked, and no link is followed on the way.
FileOutcome LinkVolumeFile(int folder_fd, const MemberPath& from, const MemberPath& to,
                           std::ostream& out) {
  const std::string name = FolderName(to.components);
  int from_dir = OpenParent(folder_fd, from.components, false);
  struct stat st;
  if (from_dir < 0 ||
      fstatat(from_dir, from.components.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode)) {
    out << "  not restored " << name << ": it links to " << FolderName(from.components)
        << ", which is not a file restored here" << kEol;
    if (from_dir >= 0) close(from_dir);
    return FileOutcome::kRefused;
  }
  FileOutcome outcome = FileOutcome::kRestored;
  int to_dir = OpenParent(folder_fd, to.components);
  if (to_dir < 0) {
    out << "  not restored " << name << ": its folder: " << std::strerror(errno) << kEol;
    outcome = FileOutcome::kRefused;
  } else if (linkat(from_dir, from.components.back().c_str(), to_dir, to.components.back().c_str(),
                    0) == 0) {
    fsync(to_dir);
    out << "  " << name << " (a link to " << FolderName(from.components) << ")" << kEol;
  } else if (errno == EEXIST &&
             SameFiles(from_dir, from.components.back(), to_dir, to.components.back())) {
    out << "  kept " << name << ": already there, the same" << kEol;
    outcome = FileOutcome::kAlreadyThere;
  } else {
    out << "  not restored " << name << ": "
        << (errno == EEXIST ? "a different file of that name is already there"
                            : std::strerror(errno))
        << kEol;
    outcome = errno == EEXIST ? FileOutcome::kRefused : FileOutcome::kFailed;
  }
  if (to_dir >= 0) close(to_dir);
  close(from_dir);
  return outcome;
}

int RestoreVolume(ArchiveVolume& archive, int folder_fd, const RestoreRequest& r,
                  std::ostream& out) {
  // Folders and symbolic links through libarchive, with relative names below the folder (the
  // current one), so that its checks of every path component apply from the folder down. Files
  // and hard links are made here, where every write is checked to its end.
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
  // Names of a linked file whose data comes later (cpio gives it to the last link), by the name
  // the links point to: they are linked to the file once it is whole.
  std::map<std::string, std::vector<MemberPath>> waiting;
  // The files this restore made or found the same: the only ones a hard link may name.
  FlatHashSet restored_files;
  auto count = [&](FileOutcome outcome, const std::string& name, int64_t size) {
    if (outcome == FileOutcome::kRestored || outcome == FileOutcome::kAlreadyThere) {
      bytes += size;
      ++restored;
      restored_files.Insert(NameHash(name));
    } else {
      failed = failed || outcome == FileOutcome::kFailed;
      not_restored.push_back(name);
    }
  };
  // The names waiting for `key`, linked to the file `path` now holds (or, failing that, not
  // restored with it).
  auto link_waiting = [&](const std::string& key, const MemberPath* path) {
    auto it = waiting.find(key);
    if (it == waiting.end()) return;
    for (const MemberPath& link : it->second) {
      if (path) {
        count(LinkVolumeFile(folder_fd, *path, link, out), FolderName(link.components), 0);
      } else {
        out << "  not restored " << FolderName(link.components) << ": its data is not restored"
            << kEol;
        not_restored.push_back(FolderName(link.components));
      }
    }
    waiting.erase(it);
  };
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
    const char* hardlink = archive_entry_hardlink(archive.entry());
    const std::string target = hardlink ? FolderName(SplitMemberPath(hardlink).components) : "";
    if (member.regular) {
      FileOutcome outcome = RestoreVolumeFile(archive, folder_fd, path, member.size, true,
                                              archive_entry_perm(archive.entry()) & 0777, out);
      count(outcome, name, member.size);
      const bool whole = outcome == FileOutcome::kRestored || outcome == FileOutcome::kAlreadyThere;
      link_waiting(hardlink ? target : name, whole ? &path : nullptr);
      continue;
    }
    if (type == AE_IFREG && !hardlink) {
      // A first link whose data comes with a later one.
      waiting[name].push_back(path);
      continue;
    }
    if (hardlink) {
      if (auto it = waiting.find(target); it != waiting.end()) {
        it->second.push_back(path);
      } else if (!restored_files.Contains(NameHash(target))) {
        out << "  not restored " << name << ": it links to " << target
            << ", which this volume did not restore" << kEol;
        not_restored.push_back(name);
      } else {
        count(LinkVolumeFile(folder_fd, SplitMemberPath(target), path, out), name, 0);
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
    archive_entry_set_perm(archive.entry(), archive_entry_perm(archive.entry()) & 0777);
    archive_entry_set_size(archive.entry(), 0);
    int rc = archive_write_header(disk, archive.entry());
    if (rc >= ARCHIVE_WARN) rc = archive_write_finish_entry(disk);
    if (rc < ARCHIVE_WARN) {
      const char* e = archive_error_string(disk);
      out << "  not restored " << name << ": " << (e ? e : "cannot write it") << kEol;
      not_restored.push_back(name);
      continue;
    }
    ++restored;
  }
  archive_write_close(disk);
  archive_write_free(disk);
  const std::string volume = NormalVolumeNumber(r.volume);
  if (!archive.error().empty()) {
    out << "splbay-tape: volume #" << volume << ": " << archive.error() << kEol;
    return 2;
  }
  // Linked files whose data never came are empty files: the first name made, the others linked.
  while (!waiting.empty()) {
    auto it = waiting.begin();
    std::vector<MemberPath> links = std::move(it->second);
    waiting.erase(it);
    FileOutcome outcome = RestoreVolumeFile(archive, folder_fd, links[0], 0, false, 0644, out);
    count(outcome, FolderName(links[0].components), 0);
    const bool whole = outcome == FileOutcome::kRestored || outcome == FileOutcome::kAlreadyThere;
    for (size_t i = 1; i < links.size(); ++i) {
      if (whole) {
        count(LinkVolumeFile(folder_fd, links[0], links[i], out), FolderName(links[i].components),
              0);
      } else {
        not_restored.push_back(FolderName(links[i].components));
      }
    }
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
  RemoveStaleScratch(folder_fd);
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
