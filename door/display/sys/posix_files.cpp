/*
 * Implements the FileSystem interface with POSIX calls. Each method opens its own descriptor
 * through the Fd guard, which closes it on every return path. Failure is reported as an errno
 * value (0 for success) instead of an exception. Reads and writes loop on short transfers and
 * retry on EINTR. OpenLines hands its descriptor to a line source, and the reading lambda shares
 * it, so it stays open for as long as that source lives.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "door/display/sys/posix_platform.h"
#include "door/display/sys/text_lines.h"

namespace splbay {
namespace {

// Owns one descriptor and closes it on destruction unless release() gave it up. Copying is deleted
// so only one owner ever closes it.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// write may move fewer bytes than asked, so it resumes from where it stopped. Returns the errno of
// the first real failure, or 0 once all bytes are out.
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

// "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

class PosixFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
  }

  bool CanOpenForReading(const std::string& path) override {
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st {};
    // A directory opens read-only on POSIX, so it is rejected here.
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
    // Shared because the std::function holding the lambda may be copied; the descriptor closes
    // when the last copy goes.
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
      // End of file stops the loop, and the string is cut to what was read, so a short result is
      // not an error here.
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return 0;
  }

  int WriteAt(const std::string& path, int64_t offset, std::string_view bytes) override {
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
    // EINVAL means the file cannot be synced, which is not treated as a failure.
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
    std::string dir = DirOf(path);
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // The temporary sits in the target's directory, so rename replaces the target in one step on
    // the same file system. For example, "dir/X.SYS" gives "dir/.X.SYS.XXXXXX".
    std::string tmp = (dir == "." ? std::string() : dir + "/") + "." + base + ".XXXXXX";
    int raw = mkstemp(tmp.data());
    if (raw < 0) return errno;
    Fd fd(raw);
    mode_t mode = 0;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      // An existing file keeps its permission bits. A new one gets 0666 less the umask; the umask
      // can only be read by setting it, so it is set back at once.
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    int err = WriteAllTo(fd.get(), bytes);
    if (err == 0 && fchmod(fd.get(), mode) != 0) err = errno;
    if (err == 0 && fsync(fd.get()) != 0) err = errno;
    // release() keeps the guard from closing a second time; a failing close can report a lost
    // write.
    if (err == 0 && close(fd.release()) != 0) err = errno;
    if (err == 0 && rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    // On any failure the temporary is removed and the target is left as it was.
    if (err != 0) unlink(tmp.c_str());
    return err;
  }

  int Append(const std::string& path, std::string_view bytes) override {
    Fd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) return errno;
    // One write call, so lines of several nodes never interleave.
    ssize_t n;
    do {
      n = write(fd.get(), bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno;
    // A write that takes only part of the bytes is reported as ENOSPC.
    if (static_cast<size_t>(n) != bytes.size()) return ENOSPC;
    return 0;
  }

  int CreateExclusive(const std::string& path, std::string_view bytes) override {
    Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return errno;
    int err = WriteAllTo(fd.get(), bytes);
    // A failed write removes the partly written file, so the name is free for the next attempt.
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
      // stat follows links; an entry that cannot be stat'ed counts as not a directory.
      if (stat((path + "/" + name).c_str(), &st) == 0) is_dir = S_ISDIR(st.st_mode);
      entries.push_back({name, is_dir});
    }
    closedir(d);
    return 0;
  }

  int FreeBytes(const std::string& path, int64_t& bytes) override {
    struct statvfs vfs {};
    if (statvfs(path.c_str(), &vfs) != 0) return errno;
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
    bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    return 0;
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace splbay
