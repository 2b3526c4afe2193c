/*
 * Moves a volume member's data between a VolumeSource and files. WriteMemberData stores each block
 * at its offset in an open file, then sets size and time. SameAsMember compares the member with a
 * file already on disk, and SameFiles compares two disk files byte for byte. The first two read
 * the source's blocks forward, so they belong right after the Next that chose the member.
 */
#include "member_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "restore_command.h"

namespace splbay::tape {

std::string WriteMemberData(VolumeSource& source, int fd, int64_t limit, int64_t mtime,
                            std::ostream* progress, bool& too_big) {
  too_big = false;
  int64_t written = 0;
  int64_t next_report = 1 << 20;
  DataBlock block;
  BlockRead rc;
  while ((rc = source.ReadBlock(block)) == BlockRead::kBlock) {
    // Written as a subtraction so offset plus length cannot overflow: with limit 100, offset 90
    // and length 20, 20 exceeds 10 and the member is refused.
    if (block.offset < 0 || block.offset > limit ||
        static_cast<int64_t>(block.length) > limit - block.offset) {
      too_big = true;
      return "its data runs past the " + SizeText(limit, 64) + " bytes its header gives";
    }
    const char* p = block.data;
    size_t left = block.length;
    off_t at = block.offset;
    while (left > 0) {
      ssize_t n = pwrite(fd, p, left, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::strerror(errno);
      // A write of nothing is taken as a full disk, so the loop cannot spin.
      if (n == 0) return std::strerror(ENOSPC);
      p += n;
      left -= static_cast<size_t>(n);
      at += n;
    }
    // The furthest end seen, since sparse members skip holes.
    written = std::max<int64_t>(written, block.offset + static_cast<int64_t>(block.length));
    if (progress && written >= next_report) {
      *progress << "  " << SizeText(written, 64) << " bytes" << kEol << std::flush;
      // First report at 1 MiB, then 16 MiB after each: 1 MiB, 17 MiB, 33 MiB.
      next_report = written + (int64_t{1} << 24);
    }
  }
  if (rc == BlockRead::kError) return source.error();
  // Only holes are left to add: a file system that cannot hold them says so here.
  if (ftruncate(fd, limit) != 0) return std::strerror(errno);
  timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
  futimens(fd, times);
  return "";
}

bool SameAsMember(VolumeSource& source, int64_t size, int dir_fd, const std::string& name) {
  int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // A file of another type or size differs without a read.
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size;
  DataBlock block;
  std::string disk;
  BlockRead rc = BlockRead::kEnd;
  while (same && (rc = source.ReadBlock(block)) == BlockRead::kBlock) {
    disk.resize(block.length);
    same =
        pread(fd, disk.data(), block.length, block.offset) == static_cast<ssize_t>(block.length) &&
        disk.compare(0, block.length, block.data, block.length) == 0;
  }
  close(fd);
  // A source error leaves rc at kError, so the file counts as different.
  return same && rc == BlockRead::kEnd;
}

bool SameFiles(int dir_a, const std::string& a, int dir_b, const std::string& b) {
  int fa = openat(dir_a, a.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  int fb = openat(dir_b, b.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat sa, sb;
  bool same = fa >= 0 && fb >= 0 && fstat(fa, &sa) == 0 && fstat(fb, &sb) == 0 &&
              S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) && sa.st_size == sb.st_size;
  std::string ba(65536, '\0'), bb(65536, '\0');
  while (same) {
    ssize_t na = read(fa, ba.data(), ba.size());
    // b is read for as many bytes as a gave; a's end of 0 means both matched to the end, a
    // negative read means different.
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

}  // namespace splbay::tape
