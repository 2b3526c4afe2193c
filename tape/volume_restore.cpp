#include "volume_restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "catalogue_lines.h"
#include "dos_names.h"
#include "flat_hash.h"
#include "link_writer.h"
#include "member_data.h"
#include "scratch_file.h"
#include "volume_files.h"

namespace splbay::tape {
namespace {

enum class FileOutcome { kRestored, kAlreadyThere, kRefused, kFailed };

bool Whole(FileOutcome outcome) {
  return outcome == FileOutcome::kRestored || outcome == FileOutcome::kAlreadyThere;
}

// One whole-volume restore under way.
struct VolumeRestore {
  VolumeSource& source;
  int folder_fd;
  std::ostream& out;
  LinkWriter links;
  int64_t restored = 0;
  int64_t bytes = 0;
  std::vector<std::string> not_restored;
  bool failed = false;
  // Names of a linked file whose data comes later (cpio gives it to the last link), by the name
  // the links point to: they are linked to the file once it is whole.
  std::map<std::string, std::vector<MemberPath>> waiting;
  // The files this restore made or found the same: the only ones a hard link may name.
  FlatHashSet restored_files;
};

// A member's name below the restore folder: its parts joined by /, without "./" and empty parts.
std::string FolderName(const std::vector<std::string>& components) {
  std::string name;
  for (const std::string& c : components) name += (name.empty() ? "" : "/") + c;
  return name;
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

// Why a member must not be written; empty when it may.
std::string RefusalOf(const VolumeMember& member) {
  MemberPath path = SplitMemberPath(member.name);
  if (path.outside) return "its name leads outside the folder";
  if (path.components.empty()) return "it has no name";
  if (!member.hardlink.empty()) {
    MemberPath t = SplitMemberPath(member.hardlink);
    if (t.outside || t.components.empty()) return "it links to a file outside the folder";
  }
  if (member.kind == MemberKind::kSymlink && !LinkStaysInside(member.name, member.symlink))
    return "it links to a place outside the folder";
  // A hard link carries no type of its own in tar: it is another name of a file.
  if (member.kind == MemberKind::kOther && member.hardlink.empty()) return "it is not a file";
  return "";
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

void Count(VolumeRestore& v, FileOutcome outcome, const std::string& name, int64_t size) {
  if (Whole(outcome)) {
    v.bytes += size;
    ++v.restored;
    v.restored_files.Insert(NameHash(name));
  } else {
    v.failed = v.failed || outcome == FileOutcome::kFailed;
    v.not_restored.push_back(name);
  }
}

void NotRestored(VolumeRestore& v, const std::string& name, const std::string& why) {
  v.out << "  not restored " << name << ": " << why << kEol;
  v.not_restored.push_back(name);
}

// The new file under a scratch name, named only when whole; `with_data` from the source, else
// empty.
FileOutcome WriteNewFile(VolumeRestore& v, int dir_fd, const std::string& name,
                         const std::string& leaf, int64_t size, int64_t mtime, bool with_data,
                         mode_t mode) {
  ScratchFile scratch;
  if (!CreateScratch(v.folder_fd, mode != 0 ? mode : 0644, scratch)) {
    v.out << "  not restored " << name << ": " << std::strerror(errno) << kEol;
    return FileOutcome::kFailed;
  }
  bool too_big = false;
  std::string failure =
      with_data ? WriteMemberData(v.source, scratch.fd, size, mtime, nullptr, too_big) : "";
  bool existed = false;
  if (failure.empty()) {
    failure = CommitScratch(scratch, v.folder_fd, dir_fd, leaf, existed);
  } else {
    DiscardScratch(scratch, v.folder_fd);
  }
  if (too_big) {
    v.out << "  refused " << name << ": " << failure << kEol;
    return FileOutcome::kRefused;
  }
  if (existed) {
    v.out << "  not restored " << name << ": a different file of that name is already there"
          << kEol;
    return FileOutcome::kRefused;
  }
  if (!failure.empty()) {
    v.out << "  not restored " << name << ": " << failure << kEol;
    return FileOutcome::kFailed;
  }
  v.out << "  " << name << " (" << SizeText(size, 64) << " bytes)" << kEol << std::flush;
  return FileOutcome::kRestored;
}

// One file with its data from the source (an empty one without). Never overwritten: a file of that
// name already there counts as restored only when it holds the same bytes.
FileOutcome RestoreVolumeFile(VolumeRestore& v, const MemberPath& path, int64_t size, int64_t mtime,
                              bool with_data, mode_t mode) {
  const std::string name = FolderName(path.components);
  const std::string& leaf = path.components.back();
  int dir_fd = OpenParent(v.folder_fd, path.components);
  if (dir_fd < 0) {
    v.out << "  not restored " << name << ": its folder: " << std::strerror(errno) << kEol;
    return errno == ENOTDIR || errno == ELOOP || errno == EEXIST ? FileOutcome::kRefused
                                                                 : FileOutcome::kFailed;
  }
  FileOutcome outcome;
  struct stat st;
  if (fstatat(dir_fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    outcome = WriteNewFile(v, dir_fd, name, leaf, size, mtime, with_data, mode);
  } else if (with_data ? SameAsMember(v.source, size, dir_fd, leaf)
                       : S_ISREG(st.st_mode) && st.st_size == 0) {
    v.out << "  kept " << name << ": already there, the same" << kEol;
    outcome = FileOutcome::kAlreadyThere;
  } else {
    v.out << "  not restored " << name << ": a different file of that name is already there"
          << kEol;
    outcome = FileOutcome::kRefused;
  }
  close(dir_fd);
  return outcome;
}

// A second name for a file restored before (a hard link): `to` becomes a link to `from`, both
// below the folder. Only a regular file is linked, and no link is followed on the way.
FileOutcome LinkVolumeFile(VolumeRestore& v, const MemberPath& from, const MemberPath& to) {
  const std::string name = FolderName(to.components);
  int from_dir = OpenParent(v.folder_fd, from.components, false);
  struct stat st;
  if (from_dir < 0 ||
      fstatat(from_dir, from.components.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode)) {
    v.out << "  not restored " << name << ": it links to " << FolderName(from.components)
          << ", which is not a file restored here" << kEol;
    if (from_dir >= 0) close(from_dir);
    return FileOutcome::kRefused;
  }
  FileOutcome outcome = FileOutcome::kRestored;
  int to_dir = OpenParent(v.folder_fd, to.components);
  if (to_dir < 0) {
    v.out << "  not restored " << name << ": its folder: " << std::strerror(errno) << kEol;
    outcome = FileOutcome::kRefused;
  } else if (linkat(from_dir, from.components.back().c_str(), to_dir, to.components.back().c_str(),
                    0) == 0) {
    fsync(to_dir);
    v.out << "  " << name << " (a link to " << FolderName(from.components) << ")" << kEol;
  } else if (errno == EEXIST &&
             SameFiles(from_dir, from.components.back(), to_dir, to.components.back())) {
    v.out << "  kept " << name << ": already there, the same" << kEol;
    outcome = FileOutcome::kAlreadyThere;
  } else {
    v.out << "  not restored " << name << ": "
          << (errno == EEXIST ? "a different file of that name is already there"
                              : std::strerror(errno))
          << kEol;
    outcome = errno == EEXIST ? FileOutcome::kRefused : FileOutcome::kFailed;
  }
  if (to_dir >= 0) close(to_dir);
  close(from_dir);
  return outcome;
}

// The names waiting for `key`, linked to the file `path` now holds (or, when it is null, not
// restored with it).
void LinkWaiting(VolumeRestore& v, const std::string& key, const MemberPath* path) {
  auto it = v.waiting.find(key);
  if (it == v.waiting.end()) return;
  for (const MemberPath& link : it->second) {
    if (path) {
      Count(v, LinkVolumeFile(v, *path, link), FolderName(link.components), 0);
    } else {
      NotRestored(v, FolderName(link.components), "its data is not restored");
    }
  }
  v.waiting.erase(it);
}

// A member that brings a file's data.
void RestoreFileMember(VolumeRestore& v, const VolumeMember& member, const MemberPath& path) {
  const std::string name = FolderName(path.components);
  FileOutcome outcome =
      RestoreVolumeFile(v, path, member.size, member.mtime, true, member.perm & 0777);
  Count(v, outcome, name, member.size);
  const std::string key =
      member.hardlink.empty() ? name : FolderName(SplitMemberPath(member.hardlink).components);
  LinkWaiting(v, key, Whole(outcome) ? &path : nullptr);
}

// Another name of a file: linked to it once it is restored.
void RestoreHardLinkMember(VolumeRestore& v, const VolumeMember& member, const MemberPath& path) {
  const std::string name = FolderName(path.components);
  const std::string target = FolderName(SplitMemberPath(member.hardlink).components);
  if (auto it = v.waiting.find(target); it != v.waiting.end()) {
    it->second.push_back(path);
  } else if (!v.restored_files.Contains(NameHash(target))) {
    v.out << "  not restored " << name << ": it links to " << target
          << ", which this volume did not restore" << kEol;
    v.not_restored.push_back(name);
  } else {
    Count(v, LinkVolumeFile(v, SplitMemberPath(target), path), name, 0);
  }
}

// A folder or a symbolic link. One already there keeps its place: never overwritten.
void RestoreLinkOrFolderMember(VolumeRestore& v, const VolumeMember& member,
                               const MemberPath& path) {
  const std::string name = FolderName(path.components);
  struct stat st;
  if (member.kind != MemberKind::kFolder && lstat(name.c_str(), &st) == 0) {
    v.out << "  kept " << name << ": already there" << kEol;
    v.not_restored.push_back(name);
    return;
  }
  if (std::string why = v.links.Write(member, name); !why.empty()) {
    NotRestored(v, name, why);
    return;
  }
  ++v.restored;
}

void RestoreMember(VolumeRestore& v, const VolumeMember& member) {
  MemberPath path = SplitMemberPath(member.name);
  // The archive's own top folder ("./" of tar -C dir .) is the restore folder itself.
  if (!path.outside && path.components.empty() && member.kind == MemberKind::kFolder) return;
  if (std::string why = RefusalOf(member); !why.empty()) {
    v.out << "  refused " << member.name << ": " << why << kEol;
    v.not_restored.push_back(member.name);
  } else if (member.regular) {
    RestoreFileMember(v, member, path);
  } else if (member.kind == MemberKind::kFile && member.hardlink.empty()) {
    // A first link whose data comes with a later one.
    v.waiting[FolderName(path.components)].push_back(path);
  } else if (!member.hardlink.empty()) {
    RestoreHardLinkMember(v, member, path);
  } else {
    RestoreLinkOrFolderMember(v, member, path);
  }
}

// Linked files whose data never came are empty files: the first name made, the others linked.
void RestoreFilesWithoutData(VolumeRestore& v) {
  while (!v.waiting.empty()) {
    auto it = v.waiting.begin();
    std::vector<MemberPath> names = std::move(it->second);
    v.waiting.erase(it);
    FileOutcome outcome = RestoreVolumeFile(v, names[0], 0, 0, false, 0644);
    Count(v, outcome, FolderName(names[0].components), 0);
    for (size_t i = 1; i < names.size(); ++i) {
      if (Whole(outcome)) {
        Count(v, LinkVolumeFile(v, names[0], names[i]), FolderName(names[i].components), 0);
      } else {
        v.not_restored.push_back(FolderName(names[i].components));
      }
    }
  }
}

int Summary(const VolumeRestore& v, const RestoreRequest& r) {
  const std::string volume = NormalVolumeNumber(r.volume);
  v.out << "Restored volume #" << volume << ": " << v.restored << " entries, "
        << SizeText(v.bytes, 64) << " bytes";
  if (!v.not_restored.empty()) {
    v.out << "; " << v.not_restored.size() << " not restored:";
    for (size_t i = 0; i < v.not_restored.size() && i < 10; ++i) v.out << " " << v.not_restored[i];
    if (v.not_restored.size() > 10) v.out << " and " << v.not_restored.size() - 10 << " more";
  }
  v.out << kEol;
  if (!v.not_restored.empty())
    v.out << "splbay-tape: volume #" << volume << " is not whole in " << r.folder << ": "
          << v.not_restored.size() << " not restored" << kEol;
  return v.failed ? 2 : v.not_restored.empty() ? 0 : 3;
}

}  // namespace

int RestoreVolume(VolumeSource& source, int folder_fd, const RestoreRequest& r, std::ostream& out) {
  const std::string volume = NormalVolumeNumber(r.volume);
  out << "Restoring volume #" << volume << " to " << r.folder << kEol << std::flush;
  VolumeRestore v{source, folder_fd, out, {}, 0, 0, {}, false, {}, {}};
  VolumeMember member;
  while (source.Next(member)) RestoreMember(v, member);
  v.links.Finish();
  if (!source.error().empty()) {
    out << "splbay-tape: volume #" << volume << ": " << source.error() << kEol;
    return 2;
  }
  RestoreFilesWithoutData(v);
  // Whatever the file system still holds back (a delayed write error) shows here.
  if (syncfs(folder_fd) != 0) {
    out << "splbay-tape: volume #" << volume << ": the restore folder " << r.folder
        << " could not be written to disk: " << std::strerror(errno) << kEol;
    return 2;
  }
  return Summary(v, r);
}

}  // namespace splbay::tape
