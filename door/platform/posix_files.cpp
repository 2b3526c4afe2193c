#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "door/platform/posix_platform.h"
#include "door/platform/text_lines.h"

// The build asks for 64-bit offsets and times (_FILE_OFFSET_BITS and _TIME_BITS in the top
// CMakeLists.txt); a 32-bit build without them would fail on a catalogue over 2 GB or a file
// dated after 2038.
static_assert(sizeof(off_t) == 8, "64-bit file offsets needed: build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(time_t) == 8, "64-bit times needed: build with _TIME_BITS=64");

namespace splbay {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

int WriteAllTo(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A record appended in one write call, so that the lines of several nodes never interleave; a
// short write is a full disk.
int AppendInOneWrite(int fd, std::string_view bytes) {
  ssize_t n;
  do {
    n = write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  if (static_cast<size_t>(n) != bytes.size()) return ENOSPC;
  return 0;
}

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The door's temporary copies are named ".NAME.splbay-" and six random characters, beside the
// file they replace: recognisably ours, so that one left by a killed door can be removed.
constexpr char kCopyMark[] = ".splbay-";
constexpr size_t kCopyRandomChars = 6;

std::string CopyPrefix(const std::string& target) {
  return "." + BaseOf(target) + kCopyMark;
}

std::string InDirOf(const std::string& target, const std::string& name) {
  std::string dir = DirOf(target);
  return dir == "." ? name : (dir == "/" ? "/" : dir + "/") + name;
}

// Where a write to `path` lands: a symbolic link (BBS packages link per-node drop files) is
// followed to the file it names, so that the file is updated and the link stays.
int WriteTarget(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    link.resize(static_cast<size_t>(n));
    target = link.starts_with('/') ? link : InDirOf(target, link);
  }
  return ELOOP;
}

// Write permission as the door respects it: granted by the system and not taken away by the
// mode (a file or folder without any write bit is write-protected even for a superuser).
bool Writable(const std::string& path, const struct stat& st) {
  return (st.st_mode & 0222) != 0 && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// The fallback where no copy can be made beside the file: the file itself is rewritten.
int RewriteInPlace(const std::string& path, std::string_view bytes) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  if (ftruncate(fd.get(), 0) != 0) return errno;
  int err = WriteAllTo(fd.get(), bytes);
  if (err == 0 && fsync(fd.get()) != 0) err = errno;
  if (err == 0 && close(fd.release()) != 0) err = errno;
  return err;
}

// A file the door may write as its own record: a plain file of its own account with no other
// name. A link or another account's file planted under the record's name is refused, never
// written through.
int CheckOwnFile(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) return EPERM;
  return 0;
}

// Opens an existing or new record of the door's own for writing: never through a link (O_NOFOLLOW),
// never blocking on a FIFO, and checked on the opened file itself so that nothing can be swapped
// in between the test and the write.
int OpenOwnFile(const std::string& path, int flags, Fd& out) {
  int raw = open(path.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (raw < 0) return errno;
  Fd fd(raw);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return errno;
  if (int err = CheckOwnFile(st)) return err;
  out = Fd(fd.release());
  return 0;
}

// The rename reaches the disk only with its folder.
void SyncDir(const std::string& dir) {
  Fd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) fsync(fd.get());
}

class PosixFileSystem : public FileSystem {
 public:
  PathStyle Style() const override { return PathStyle::kPosix; }
  bool Exists(const std::string& path) override {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
  }

  bool CanOpenForReading(const std::string& path) override {
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st {};
    return fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode);
  }

  int ReadAll(const std::string& path, std::string& bytes) override {
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    bytes.clear();
    char buf[65536];
    for (;;) {
      ssize_t n = read(fd.get(), buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return 0;
      bytes.append(buf, static_cast<size_t>(n));
    }
  }

  std::unique_ptr<LineSource> OpenLines(const std::string& path, int& err) override {
    int raw = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (raw < 0) {
      err = errno;
      return nullptr;
    }
    struct stat st {};
    if (fstat(raw, &st) == 0 && S_ISDIR(st.st_mode)) {
      close(raw);
      err = EISDIR;
      return nullptr;
    }
    err = 0;
    auto fd = std::make_shared<Fd>(raw);
    return MakeLineSource([fd](char* out, size_t room) -> ssize_t {
      for (;;) {
        ssize_t n = read(fd->get(), out, room);
        if (n < 0 && errno == EINTR) continue;
        return n;
      }
    });
  }

  int ReadAt(const std::string& path, int64_t offset, size_t length, std::string& bytes) override {
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    bytes.assign(length, '\0');
    size_t done = 0;
    while (done < length) {
      ssize_t n = pread(fd.get(), bytes.data() + done, length - done, offset + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return 0;
  }

  int WriteAt(const std::string& path, int64_t offset, std::string_view bytes) override {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !Writable(path, st)) return EACCES;
    Fd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = pwrite(fd.get(), bytes.data() + done, bytes.size() - done, offset + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += static_cast<size_t>(n);
    }
    if (fdatasync(fd.get()) != 0 && errno != EINVAL) return errno;
    return 0;
  }

  int Size(const std::string& path, int64_t& size) override {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno;
    size = st.st_size;
    return 0;
  }

  int WriteAtomic(const std::string& path, std::string_view bytes) override {
    std::string target;
    if (int err = WriteTarget(path, target)) return err;
    struct stat st {};
    bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !Writable(target, st)) return EACCES;  // write-protected: left alone
    mode_t mode = 0;
    if (exists) {
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    const std::string dir = DirOf(target);
    struct stat dir_st {};
    int raw = -1;
    std::string tmp = InDirOf(target, CopyPrefix(target) + std::string(kCopyRandomChars, 'X'));
    if (stat(dir.c_str(), &dir_st) == 0 && Writable(dir, dir_st)) {
      raw = mkstemp(tmp.data());
    } else {
      errno = EACCES;
    }
    if (raw < 0) {
      // A read-only folder (or one that is full) still lets a writable file be rewritten.
      int err = errno;
      return exists ? RewriteInPlace(target, bytes) : err;
    }
    Fd fd(raw);
    int err = WriteAllTo(fd.get(), bytes);
    if (err == 0 && fchmod(fd.get(), mode) != 0) err = errno;
    if (err == 0 && fsync(fd.get()) != 0) err = errno;
    if (err == 0 && close(fd.release()) != 0) err = errno;
    if (err != 0) {
      unlink(tmp.c_str());
      return err;
    }
    if (rename(tmp.c_str(), target.c_str()) != 0) {
      err = errno;
      unlink(tmp.c_str());
      // A replacement the folder does not let take the file's place (a sticky folder and another
      // owner's file, a file mounted in place): the file itself is still writable.
      bool refused = err == EACCES || err == EPERM || err == EBUSY || err == EXDEV;
      return refused && exists ? RewriteInPlace(target, bytes) : err;
    }
    SyncDir(dir);
    return 0;
  }

  int RemoveStaleCopies(const std::string& path) override {
    std::string target;
    if (int err = WriteTarget(path, target)) return err;
    const std::string prefix = CopyPrefix(target);
    std::vector<DirEntry> entries;
    if (int err = ListDir(DirOf(target), entries)) return err;
    for (const DirEntry& e : entries) {
      if (e.name.size() != prefix.size() + kCopyRandomChars || !e.name.starts_with(prefix) ||
          !std::all_of(e.name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), e.name.end(),
                       [](unsigned char c) { return std::isalnum(c); }))
        continue;
      const std::string copy = InDirOf(target, e.name);
      struct stat st {};
      if (lstat(copy.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(copy.c_str()) != 0)
        return errno;
    }
    return 0;
  }

  int Append(const std::string& path, std::string_view bytes) override {
    Fd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) return errno;
    return AppendInOneWrite(fd.get(), bytes);
  }

  int ReplaceOwnFile(const std::string& path, std::string_view bytes) override {
    struct stat st {};
    bool exists = lstat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists) {
      if (int err = CheckOwnFile(st)) return err;
    }
    mode_t mode = st.st_mode & 0777;
    if (!exists) {
      mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    // A fresh name made with O_EXCL: whatever else is planted in the folder, the bytes go into a
    // file this call created, and the rename replaces the name itself, link or not.
    std::string tmp = InDirOf(path, CopyPrefix(path) + std::string(kCopyRandomChars, 'X'));
    int raw = mkstemp(tmp.data());
    if (raw < 0) {
      // A folder the door may not add a name to still lets its own file be rewritten in place.
      int err = errno;
      if (!exists) return err;
      Fd fd(-1);
      if (int open_err = OpenOwnFile(path, 0, fd)) return open_err;
      if (ftruncate(fd.get(), 0) != 0) return errno;
      err = WriteAllTo(fd.get(), bytes);
      if (err == 0 && fsync(fd.get()) != 0) err = errno;
      if (err == 0 && close(fd.release()) != 0) err = errno;
      return err;
    }
    Fd fd(raw);
    int err = WriteAllTo(fd.get(), bytes);
    if (err == 0 && fchmod(fd.get(), mode) != 0) err = errno;
    if (err == 0 && fsync(fd.get()) != 0) err = errno;
    if (err == 0 && close(fd.release()) != 0) err = errno;
    if (err == 0 && rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
      unlink(tmp.c_str());
      return err;
    }
    SyncDir(DirOf(path));
    return 0;
  }

  int AppendOwnFile(const std::string& path, std::string_view bytes) override {
    Fd fd(-1);
    if (int err = OpenOwnFile(path, O_APPEND | O_CREAT, fd)) return err;
    return AppendInOneWrite(fd.get(), bytes);
  }

  int CreateExclusive(const std::string& path, std::string_view bytes) override {
    Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return errno;
    int err = WriteAllTo(fd.get(), bytes);
    if (err != 0) unlink(path.c_str());
    return err;
  }

  int Remove(const std::string& path) override { return unlink(path.c_str()) == 0 ? 0 : errno; }

  int ListDir(const std::string& path, std::vector<DirEntry>& entries) override {
    entries.clear();
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return errno;
    while (struct dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      bool is_dir = false;
      struct stat st {};
      if (stat((path + "/" + name).c_str(), &st) == 0) is_dir = S_ISDIR(st.st_mode);
      entries.push_back({name, is_dir});
    }
    closedir(d);
    return 0;
  }

  int FreeBytes(const std::string& path, int64_t& bytes) override {
    struct statvfs vfs {};
    if (statvfs(path.c_str(), &vfs) != 0) return errno;
    bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    return 0;
  }

  std::string FullPath(const std::string& path) override {
    if (!path.empty() && path[0] == '/') return path;
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return path;
    std::string full = cwd;
    free(cwd);
    std::string rest = path;
    while (rest.rfind("./", 0) == 0) rest.erase(0, 2);
    return full == "/" ? "/" + rest : full + "/" + rest;
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace splbay
