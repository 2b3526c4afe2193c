/*
 * Builds FNV hashes that serve as change stamps for a volume, the volumes folder and the local
 * time zone, using only file metadata and local-time conversions. VolumeStamp hashes the volume's
 * path, its kind and its stat fields, and for a folder volume AddFolder adds the name and stat of
 * every entry below it. Any stat, open or listing that fails makes the whole stamp fail instead of
 * leaving a partial hash.
 */
#include "volume_stamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "fnv_hash.h"

namespace splbay::tape {
namespace {

// Adds each field as a 64-bit value in a fixed order; the change time and the link count also
// catch metadata changes and new hard links that leave the size and modification time alone.
void AddStat(FnvHash& h, const struct stat& st) {
  for (int64_t n :
       {static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino),
        static_cast<int64_t>(st.st_mode), static_cast<int64_t>(st.st_size),
        static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec),
        static_cast<int64_t>(st.st_ctim.tv_sec), static_cast<int64_t>(st.st_ctim.tv_nsec),
        static_cast<int64_t>(st.st_nlink)})
    h.Add(n);
}

// Everything below the folder `fd` (taken and closed), in name order.
bool AddFolder(FnvHash& h, int fd) {
  // fdopendir takes ownership of the descriptor it is given and closedir closes it, so the listing
  // uses a duplicate and `fd` stays open for the fstatat and openat calls below.
  int listing = dup(fd);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) close(listing);
    close(fd);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.emplace_back(e->d_name);
  closedir(dir);
  // Sorting keeps the stamp independent of the order in which readdir returns the entries.
  std::sort(names.begin(), names.end());
  bool ok = true;
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      break;
    }
    h.Add(name);
    AddStat(h, st);
    // With AT_SYMLINK_NOFOLLOW, a link to a folder reports as a link rather than a folder, so only
    // real folders are entered.
    if (S_ISDIR(st.st_mode)) {
      int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 || !AddFolder(h, sub)) {
        ok = false;
        break;
      }
    }
  }
  close(fd);
  return ok;
}

}  // namespace

bool VolumeStamp(const VolumeFile& volume, uint64_t& stamp) {
  FnvHash h;
  h.Add(volume.path);
  h.Add(volume.folder ? "folder" : "file");
  struct stat st;
  if (stat(volume.path.c_str(), &st) != 0) return false;
  AddStat(h, st);
  if (volume.folder) {
    int fd = open(volume.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || !AddFolder(h, fd)) return false;
  }
  // `stamp` is written only on success; when the function returns false it keeps its old value.
  stamp = h.value;
  return true;
}

uint64_t VolumesFolderStamp(const std::string& folder) {
  // The resolved path, device and inode together make the stamp change when the same path comes to
  // name another folder.
  char* real = realpath(folder.c_str(), nullptr);
  struct stat st;
  if (!real || stat(real, &st) != 0) {
    std::free(real);
    return 0;
  }
  FnvHash h;
  h.Add(real);
  std::free(real);
  h.Add(static_cast<int64_t>(st.st_dev));
  h.Add(static_cast<int64_t>(st.st_ino));
  return h.value;
}

uint64_t TimeZoneStamp() {
  FnvHash h;
  // Every month from 1980 to 2040, at a time of day that a daylight saving change moves.
  for (int64_t t = 315532800 + 3600; t < 2208988800; t += 30 * 86400 + 3 * 3600) {
    // Each step adds thirty days and three hours, so the sampled hour moves three hours later
    // every month and cycles through eight times of day across the range.
    std::tm tm{};
    time_t tt = static_cast<time_t>(t);
    // Skips any instant that time_t cannot hold or that localtime_r cannot convert, so only
    // converted dates enter the hash.
    if (static_cast<int64_t>(tt) != t || !localtime_r(&tt, &tm)) continue;
    for (int n : {tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min}) h.Add(n);
  }
  return h.value;
}

}  // namespace splbay::tape
