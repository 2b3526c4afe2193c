#include "restore_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "catalogue_lines.h"
#include "dos_names.h"
#include "member_data.h"
#include "scratch_file.h"
#include "volume_files.h"
#include "volume_restore.h"
#include "volume_source.h"

namespace splbay::tape {
namespace {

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

int RestoreMember(VolumeSource& source, int folder_fd, const std::string& name,
                  const RestoreRequest& r, const VolumeMember& member, std::ostream& out) {
  const int64_t size = member.size;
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
  std::string failure = WriteMemberData(source, scratch.fd, size, member.mtime, &out, too_big);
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

int RestoreOne(VolumeSource& source, int folder_fd, const RestoreRequest& r, std::ostream& out) {
  const std::string wanted = RequestKey(r.tape_path);
  const bool dos_key = IsDosKey(wanted);
  ShortNameTable names;
  std::string refused;
  VolumeMember member;
  int64_t passed = 0;
  while (source.Next(member)) {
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
    return RestoreMember(source, folder_fd, RestoredName(path.components, dos), r, member, out);
  }
  if (!source.error().empty()) {
    out << "splbay-tape: volume #" << NormalVolumeNumber(r.volume) << ": " << source.error()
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
  std::string error;
  std::unique_ptr<VolumeSource> source = OpenVolume(volume, error);
  int code;
  if (!source) {
    out << "splbay-tape: volume #" << volume.number << ": " << error << kEol;
    code = 2;
  } else if (r.tape_path == "*.*") {
    if (fchdir(folder_fd) != 0) {
      out << "splbay-tape: restore folder " << r.folder << ": " << std::strerror(errno) << kEol;
      code = 2;
    } else {
      code = RestoreVolume(*source, folder_fd, r, out);
    }
  } else {
    out << "Searching volume #" << volume.number << " for " << r.tape_path << kEol << std::flush;
    code = RestoreOne(*source, folder_fd, r, out);
  }
  close(folder_fd);
  return code;
}

}  // namespace splbay::tape
