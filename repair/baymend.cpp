#include "baymend.h"

#ifdef _WIN32
#include "win_posix.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <fstream>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "convert.h"

namespace baymend {
namespace {

constexpr int kOutOfMemory = 7;
constexpr int kFileNotFound = 53;
constexpr int kDeviceError = 57;  // no row of its own: shown as the unprintable error
constexpr int kDiskFull = 61;
constexpr int kAccessError = 75;

constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";

struct WorkFiles {
  std::filesystem::path listing;  // TAPELIST.LST: input, then the catalogue
  std::filesystem::path work;     // TAPELIST.$$$: the catalogue while it is written
  std::filesystem::path old;      // TAPELIST.OLD: the listing as it was
};

WorkFiles WorkFilesIn(const std::filesystem::path& dir) {
  return {dir / "TAPELIST.LST", dir / "TAPELIST.$$$", dir / "TAPELIST.OLD"};
}

// The DOS error number closest to what the system reported, or `fallback`
// when the system left no reason. A refused access is 75 here where the door
// says 70 (door/platform/door_error.cpp): BAYMEND shares no code with the
// door, and its message table has a row for 75 but none for 70, which would
// show as the unprintable error.
int ErrorNumberOf(int system_error, int fallback) {
  switch (system_error) {
    case 0:
      return fallback;
    case ENOENT:
      return 53;
    case ENOTDIR:
    case ELOOP:
      return 76;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY:
    case EXDEV:
      return kAccessError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return 67;
    case ENAMETOOLONG:
      return 64;
    case EEXIST:
      return 58;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kDeviceError;
  }
}

[[noreturn]] void ThrowSystemError(int fallback) {
  throw RepairError{ErrorNumberOf(errno, fallback)};
}

bool FileExists(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowSystemError(kAccessError);
  std::string contents;
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int read_error = errno;
      ::close(fd);
      throw RepairError{ErrorNumberOf(read_error, kAccessError)};
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return contents;
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view contents) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ThrowSystemError(kAccessError);
  while (!contents.empty()) {
    ssize_t put = ::write(fd, contents.data(), contents.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      int write_error = errno;
      ::close(fd);
      throw RepairError{ErrorNumberOf(write_error, kDiskFull)};
    }
    contents.remove_prefix(static_cast<std::size_t>(put));
  }
  if (::fsync(fd) != 0 && errno != EINVAL) {
    int sync_error = errno;
    ::close(fd);
    throw RepairError{ErrorNumberOf(sync_error, kDiskFull)};
  }
  if (::close(fd) != 0) ThrowSystemError(kDiskFull);
}

void OpenWorkFile(std::ofstream& catalogue, const std::filesystem::path& path) {
  errno = 0;
  catalogue.open(path, std::ios::binary | std::ios::trunc);
  if (!catalogue.is_open()) ThrowSystemError(kAccessError);
}

// File systems without hard links get a copy instead.
bool LinkUnsupported(int system_error) {
  return system_error == EPERM || system_error == EXDEV || system_error == EOPNOTSUPP ||
         system_error == EMLINK || system_error == ENOSYS;
}

// Puts a file's (or a folder's) content on the disk before anything depends
// on it being there.
void SyncToDisk(const std::filesystem::path& path, int fallback) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowSystemError(fallback);
  if (::fsync(fd) != 0 && errno != EINVAL) {
    int sync_error = errno;
    ::close(fd);
    throw RepairError{ErrorNumberOf(sync_error, fallback)};
  }
  ::close(fd);
}

// The old listing gets its second name before the new catalogue takes the
// first one, and the new catalogue arrives in a single rename: a door that
// opens TAPELIST.LST at any moment of the finish finds either the old
// listing or the new catalogue, never nothing. The new catalogue is on the
// disk before the rename, and the rename after the folder is flushed, so a
// power cut cannot leave an empty catalogue behind the new name.
void Finish(const WorkFiles& files, std::ofstream& catalogue, std::string_view listing) {
  catalogue.close();
  if (catalogue.fail()) ThrowSystemError(kDiskFull);
  SyncToDisk(files.work, kDiskFull);

  if (::unlink(files.old.c_str()) != 0 && errno != ENOENT) ThrowSystemError(kAccessError);
  if (::link(files.listing.c_str(), files.old.c_str()) != 0) {
    if (!LinkUnsupported(errno)) ThrowSystemError(kAccessError);
    WriteWholeFile(files.old, listing);
  }
  if (::rename(files.work.c_str(), files.listing.c_str()) != 0) ThrowSystemError(kAccessError);
  SyncToDisk(files.listing.parent_path().empty() ? "." : files.listing.parent_path(), kDeviceError);
}

enum class Phase { kOpen, kConvert, kFinish, kDone };

// Volumes in the listing: the lines that open a double frame.
int DoubleFrames(std::string_view listing) {
  int frames = 0;
  for (size_t at = 0; at < listing.size(); ++at) {
    if ((at == 0 || listing[at - 1] == '\n') && listing[at] == kDoubleCorner) ++frames;
  }
  return frames;
}

}  // namespace

void ShowOutcome(int volumes, std::ostream& screen) {
  if (volumes == 0) {
    screen << "baymend: nothing to convert: TAPELIST.LST holds no volume frames (it is already a "
              "catalogue); copied without its <DIR> lines and single blank lines, the file as it "
              "was is TAPELIST.OLD\n";
  } else {
    screen << "baymend: " << volumes << (volumes == 1 ? " volume" : " volumes")
           << " converted: TAPELIST.LST is the catalogue, TAPELIST.OLD the listing as it was\n";
  }
}

namespace {}  // namespace

void ShowErrorMessage(int number, std::ostream& screen) {
  auto show = [&screen](std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) screen << line << '\n';
  };
  switch (number) {
    case 6:
      return show({" Overflow"});
    case 7:
      return show({"Out of memory"});
    case 14:
      return show({"Out of string space"});
    case 17:
      return show({"Cannot continue **"});
    case 52:
      return show({"Bad file name or number"});
    case 53:
      return show({"File not found"});
    case 54:
      return show({"Bad file mode"});
    case 55:
      return show({"File already open"});
    case 58:
      return show({"File already exists"});
    case 59:
      return show({"Bad record length"});
    case 61:
      return show({"Disk full"});
    case 63:
      return show({"Bad record number"});
    case 64:
      return show({"Bad file name"});
    case 67:
      return show({"Too many files"});
    case 75:
      return show({"Path/File access error"});
    case 76:
      return show({"Path not found"});
    case 62:
      return show({"Closing All Work Files and saving RERIVOVO.LST",
                   "This error do to a line error in rerivovo.lst ",
                   "make sure you have read the doc's and remove any",
                   "unwanted text from RERIVOVO.LST. in most cases",
                   "there is nothing wrong with the file!, just ran", "out of Lines to read!."});
    default:
      return show({"Unprintable error, RUN!!! dont walk! RUN!!!!!",
                   "BEATS ME WHAT HAPPEND, I'D SAY TO START OVER", "DELETE OR FIX RERIVOVO.LST"});
  }
}

int RunBaymend(const std::filesystem::path& dir, std::ostream& screen, bool clear_screen,
               int* volumes) {
  auto clear = [&] {
    if (clear_screen) screen << kClearScreen << std::flush;
  };
  const WorkFiles files = WorkFilesIn(dir);

  clear();
  if (!FileExists(files.listing)) {
    // Nothing is touched, but a sysop who ran it in the wrong folder must learn so.
    std::error_code ec;
    std::filesystem::path where = std::filesystem::absolute(files.listing, ec).lexically_normal();
    screen << "TAPELIST.LST not found: " << (ec ? files.listing : where).string()
           << " is not there; run baymend in the folder that holds the tape software's listing\n"
           << std::flush;
    return kFileNotFound;
  }
  clear();

  std::string listing;
  std::ofstream catalogue;
  Phase phase = Phase::kOpen;
  int status = 0;
  while (phase != Phase::kDone) {
    int error_number = 0;
    try {
      if (phase == Phase::kOpen) {
        listing = ReadWholeFile(files.listing);
        OpenWorkFile(catalogue, files.work);
        clear();
        phase = Phase::kConvert;
      }
      if (phase == Phase::kConvert) {
        // A failed catalogue write surfaces at the close in Finish; a clean
        // errno lets it report the write's own reason.
        errno = 0;
        ConvertListing(listing, catalogue, screen);
        phase = Phase::kFinish;
      }
      Finish(files, catalogue, listing);
      phase = Phase::kDone;
    } catch (const RepairError& error) {
      error_number = error.number;
    } catch (const std::bad_alloc&) {
      error_number = kOutOfMemory;
    }
    if (error_number != 0) {
      // The one error handler: show the message; running out of listing
      // inside a frame still saves what was converted, every other error
      // leaves the files as they are now (a partial TAPELIST.$$$ included).
      ShowErrorMessage(error_number, screen);
      bool finish_anyway = error_number == kInputPastEnd && phase == Phase::kConvert;
      if (!finish_anyway) status = error_number;
      phase = finish_anyway ? Phase::kFinish : Phase::kDone;
    }
  }
  if (status == 0 && volumes != nullptr) *volumes = DoubleFrames(listing);
  screen.flush();
  return status;
}

}  // namespace baymend
