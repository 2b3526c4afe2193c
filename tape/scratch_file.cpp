#include "scratch_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace splbay::tape {
namespace {

constexpr std::string_view kPrefix = ".splbay-tape-";

// The scratch file being written, for the signal handler: its folder and a name of fixed room.
volatile sig_atomic_t g_pending_folder = -1;
char g_pending_name[64];

void Remember(int folder_fd, const std::string& name) {
  g_pending_folder = -1;
  std::snprintf(g_pending_name, sizeof g_pending_name, "%s", name.c_str());
  g_pending_folder = folder_fd;
}

void Forget() {
  g_pending_folder = -1;
}

void RemovePendingAndEnd(int sig) {
  const int folder = g_pending_folder;
  if (folder >= 0) unlinkat(folder, g_pending_name, 0);
  signal(sig, SIG_DFL);
  raise(sig);
}

// The writer's process number in a scratch file's name; 0 when the name is not a scratch file's.
pid_t WriterOf(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return 0;
  pid_t pid = 0;
  size_t i = kPrefix.size();
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000; ++i)
    pid = pid * 10 + (name[i] - '0');
  return i < name.size() && name[i] == '-' ? pid : 0;
}

}  // namespace

bool CreateScratch(int folder_fd, mode_t mode, ScratchFile& file) {
  static unsigned serial = 0;
  const std::string stem = std::string(kPrefix) + std::to_string(getpid()) + "-";
  for (int tries = 0; tries < 1000; ++tries) {
    std::string name = stem + std::to_string(++serial);
    int fd =
        openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    // The lock says "still being written" to a later run, even to one that cannot tell whether
    // this process still runs.
    flock(fd, LOCK_EX | LOCK_NB);
    Remember(folder_fd, name);
    file.fd = fd;
    file.name = std::move(name);
    return true;
  }
  errno = EEXIST;
  return false;
}

std::string CommitScratch(ScratchFile& file, int folder_fd, int dir_fd, const std::string& name,
                          bool& existed) {
  existed = false;
  std::string failure;
  if (fsync(file.fd) != 0) failure = std::strerror(errno);
  if (failure.empty() &&
      renameat2(folder_fd, file.name.c_str(), dir_fd, name.c_str(), RENAME_NOREPLACE) != 0) {
    int err = errno;
    // A file system without the no-replace rename: a new link refuses a taken name just as well.
    if (err == EINVAL || err == ENOSYS) {
      err = linkat(folder_fd, file.name.c_str(), dir_fd, name.c_str(), 0) == 0 ? 0 : errno;
      if (err == 0) unlinkat(folder_fd, file.name.c_str(), 0);
    }
    if (err == EEXIST) existed = true;
    if (err != 0) failure = std::strerror(err);
  }
  if (!failure.empty()) {
    DiscardScratch(file, folder_fd);
    return failure;
  }
  Forget();
  // The new name, and the scratch name gone, on disk too.
  if (fsync(dir_fd) != 0) failure = std::strerror(errno);
  if (dir_fd != folder_fd && fsync(folder_fd) != 0 && failure.empty())
    failure = std::strerror(errno);
  if (close(file.fd) != 0 && failure.empty()) failure = std::strerror(errno);
  file.fd = -1;
  if (!failure.empty()) unlinkat(dir_fd, name.c_str(), 0);
  return failure;
}

void DiscardScratch(ScratchFile& file, int folder_fd) {
  if (file.fd < 0) return;
  unlinkat(folder_fd, file.name.c_str(), 0);
  Forget();
  close(file.fd);
  file.fd = -1;
}

void RemoveStaleScratch(int folder_fd) {
  int fd = dup(folder_fd);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  while (dirent* e = readdir(dir)) {
    const pid_t writer = WriterOf(e->d_name);
    if (writer <= 0 || writer == getpid()) continue;
    // A writer that still runs (or whose number another process has taken since) keeps its file.
    if (kill(writer, 0) == 0 || errno != ESRCH) continue;
    int file = openat(folder_fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    struct stat st;
    if (fstat(file, &st) == 0 && S_ISREG(st.st_mode) && flock(file, LOCK_EX | LOCK_NB) == 0)
      unlinkat(folder_fd, e->d_name, 0);
    close(file);
  }
  closedir(dir);
}

void ProtectRestoreFromSignals() {
  signal(SIGHUP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = RemovePendingAndEnd;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGQUIT}) sigaction(sig, &action, nullptr);
}

}  // namespace splbay::tape
