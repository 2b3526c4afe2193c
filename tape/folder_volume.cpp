#include "folder_volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace splbay::tape {

FolderVolume::~FolderVolume() {
  CloseData();
  for (Level& level : levels_) close(level.fd);
}

void FolderVolume::CloseData() {
  if (data_fd_ >= 0) close(data_fd_);
  data_fd_ = -1;
  data_dir_ = -1;
}

bool FolderVolume::Open(const std::string& path) {
  path_ = path;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error_ = path + ": " + std::strerror(errno);
    return false;
  }
  return Enter(fd, "");
}

// Takes `fd` (a folder) as the next level, its names sorted; false with error_ set, `fd` closed.
bool FolderVolume::Enter(int fd, const std::string& prefix) {
  int listing = dup(fd);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!dir) {
    error_ = path_ + "/" + prefix + ": " + std::strerror(errno);
    if (listing >= 0) close(listing);
    close(fd);
    return false;
  }
  Level level{fd, prefix, {}, 0};
  errno = 0;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      level.names.emplace_back(e->d_name);
    errno = 0;
  }
  const int err = errno;
  closedir(dir);
  if (err != 0) {
    error_ = path_ + "/" + prefix + ": " + std::strerror(err);
    close(fd);
    return false;
  }
  std::sort(level.names.begin(), level.names.end());
  levels_.push_back(std::move(level));
  return true;
}

bool FolderVolume::Next(VolumeMember& member) {
  CloseData();
  while (!levels_.empty() && levels_.back().next == levels_.back().names.size()) {
    close(levels_.back().fd);
    levels_.pop_back();
  }
  if (levels_.empty()) return false;
  Level& level = levels_.back();
  const std::string leaf = level.names[level.next++];
  member = VolumeMember{};
  member.name = level.prefix + leaf;
  struct stat st;
  if (fstatat(level.fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    error_ = path_ + "/" + member.name + ": " + std::strerror(errno);
    return false;
  }
  member.mtime = st.st_mtim.tv_sec;
  member.perm = st.st_mode & 0777;
  member.size = 0;
  member.regular = false;
  if (S_ISDIR(st.st_mode)) {
    member.kind = MemberKind::kFolder;
    const int parent = level.fd;
    const std::string prefix = member.name + "/";
    int fd = openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      error_ = path_ + "/" + member.name + ": " + std::strerror(errno);
      return false;
    }
    return Enter(fd, prefix);  // `level` is not used past this point: Enter may move it
  }
  if (S_ISLNK(st.st_mode)) {
    member.kind = MemberKind::kSymlink;
    std::string target(std::max<size_t>(static_cast<size_t>(st.st_size), 4095) + 1, '\0');
    ssize_t n = readlinkat(level.fd, leaf.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      error_ = path_ + "/" + member.name + ": " + (n < 0 ? std::strerror(errno) : "link changed");
      return false;
    }
    target.resize(static_cast<size_t>(n));
    member.symlink = target;
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    member.kind = MemberKind::kOther;
    return true;
  }
  member.kind = MemberKind::kFile;
  if (st.st_nlink > 1) {
    // Like tar: the first name carries the data, every later one is a hard link to it.
    auto [it, first] = first_names_.emplace(std::make_pair(st.st_dev, st.st_ino), member.name);
    if (!first) {
      member.hardlink = it->second;
      return true;
    }
  }
  member.size = st.st_size;
  member.regular = true;
  data_dir_ = level.fd;
  data_leaf_ = leaf;
  data_dev_ = st.st_dev;
  data_ino_ = st.st_ino;
  data_ctime_ = st.st_ctim;
  data_size_ = st.st_size;
  data_offset_ = 0;
  return true;
}

BlockRead FolderVolume::ReadBlock(DataBlock& block) {
  if (data_fd_ < 0) {
    if (data_dir_ < 0) return BlockRead::kEnd;
    // The file listed, not whatever took its name since: no link followed, the same inode, and
    // never a FIFO or device that would block or never end.
    data_fd_ =
        openat(data_dir_, data_leaf_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (data_fd_ < 0 || fstat(data_fd_, &st) != 0) {
      error_ = data_leaf_ + ": " + std::strerror(errno);
      return BlockRead::kError;
    }
    // An inode number is soon given again; the change time tells a new file from the old one.
    if (!S_ISREG(st.st_mode) || st.st_dev != data_dev_ || st.st_ino != data_ino_ ||
        st.st_ctim.tv_sec != data_ctime_.tv_sec || st.st_ctim.tv_nsec != data_ctime_.tv_nsec) {
      error_ = data_leaf_ + ": changed while the volume was read";
      return BlockRead::kError;
    }
    buffer_.resize(64 * 1024);
  }
  ssize_t n;
  do {
    n = pread(data_fd_, buffer_.data(), buffer_.size(), data_offset_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error_ = data_leaf_ + ": " + std::strerror(errno);
    return BlockRead::kError;
  }
  if (n == 0) {
    // A file cut shorter since it was listed would come back with a hole where its end was.
    if (data_offset_ < data_size_) {
      error_ = data_leaf_ + ": shorter than when the volume was listed";
      return BlockRead::kError;
    }
    return BlockRead::kEnd;
  }
  block.data = buffer_.data();
  block.length = static_cast<size_t>(n);
  block.offset = data_offset_;
  data_offset_ += n;
  return BlockRead::kBlock;
}

}  // namespace splbay::tape
