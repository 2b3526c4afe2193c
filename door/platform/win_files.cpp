#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>

#include "door/platform/text_lines.h"
#include "door/platform/win_platform.h"

namespace splbay {
namespace {

int LastErrno() {
  return ErrnoForWinError(GetLastError());
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Closes now and reports whether the close worked.
  bool Close() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

// Other nodes may read and replace the same files while this one has them open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenFile(const std::string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
  return CreateFileA(path.c_str(), access, kShareAll, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

int WriteAllTo(HANDLE h, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    DWORD n = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr)) return LastErrno();
    if (n == 0) return ENOSPC;
    done += n;
  }
  return 0;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string DirOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) {
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return ".";
  }
  if (slash == 0) return path.substr(0, 1);
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InDirOf(const std::string& target, const std::string& name) {
  std::string dir = DirOf(target);
  if (dir == ".") return name;
  if (IsSeparator(dir.back()) || dir.back() == ':') return dir + name;
  return dir + "\\" + name;
}

// Temporary copies are named ".NAME.splbay-" and six random characters beside the file they
// replace, as on every system the door runs on.
constexpr char kCopyMark[] = ".splbay-";
constexpr size_t kCopyRandomChars = 6;

std::string CopyPrefix(const std::string& target) {
  return "." + BaseOf(target) + kCopyMark;
}

DWORD Attributes(const std::string& path) {
  return GetFileAttributesA(path.c_str());
}

bool ReadOnly(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

int RewriteInPlace(const std::string& path, std::string_view bytes) {
  Handle h(OpenFile(path, GENERIC_WRITE, TRUNCATE_EXISTING));
  if (!h.valid()) return LastErrno();
  int err = WriteAllTo(h.get(), bytes);
  if (err == 0 && !FlushFileBuffers(h.get())) err = LastErrno();
  if (err == 0 && !h.Close()) err = LastErrno();
  return err;
}

// A new, unique temporary file beside `target`; its name in `tmp`.
HANDLE CreateCopy(const std::string& target, std::string& tmp) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  LARGE_INTEGER seed;
  QueryPerformanceCounter(&seed);
  unsigned long long state = static_cast<unsigned long long>(seed.QuadPart) ^
                             (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = CopyPrefix(target);
    for (size_t i = 0; i < kCopyRandomChars; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      name += kLetters[(state >> 33) % (sizeof kLetters - 1)];
    }
    tmp = InDirOf(target, name);
    HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// A file the door may write as its own record: a plain file, not a reparse point (a symbolic
// link, a junction, a mount point), with no other name. Looked at through the open handle, so
// nothing can be swapped in between the test and the write.
int CheckOwnFile(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return LastErrno();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return ELOOP;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nNumberOfLinks != 1) return EPERM;
  return 0;
}

// Opens a record of the door's own without following a reparse point at its name.
HANDLE OpenOwnFile(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileA(path.c_str(), access | FILE_READ_ATTRIBUTES, kShareAll, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

class WinFileSystem : public FileSystem {
 public:
  PathStyle Style() const override { return PathStyle::kWindows; }
  bool Exists(const std::string& path) override {
    return Attributes(path) != INVALID_FILE_ATTRIBUTES;
  }

  bool CanOpenForReading(const std::string& path) override {
    DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    Handle h(OpenFile(path, GENERIC_READ, OPEN_EXISTING));
    return h.valid();
  }

  int ReadAll(const std::string& path, std::string& bytes) override {
    Handle h(OpenFile(path, GENERIC_READ, OPEN_EXISTING));
    if (!h.valid()) return LastErrno();
    bytes.clear();
    char buf[65536];
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) return LastErrno();
      if (n == 0) return 0;
      bytes.append(buf, n);
    }
  }

  std::unique_ptr<LineSource> OpenLines(const std::string& path, int& err) override {
    DWORD a = Attributes(path);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
      err = EISDIR;
      return nullptr;
    }
    auto h = std::make_shared<Handle>(OpenFile(path, GENERIC_READ, OPEN_EXISTING));
    if (!h->valid()) {
      err = LastErrno();
      return nullptr;
    }
    err = 0;
    return MakeLineSource([h](char* out, size_t room) -> ssize_t {
      DWORD n = 0;
      DWORD want = static_cast<DWORD>(std::min<size_t>(room, 1 << 20));
      if (!ReadFile(h->get(), out, want, &n, nullptr)) return -1;
      return static_cast<ssize_t>(n);
    });
  }

  int ReadAt(const std::string& path, int64_t offset, size_t length, std::string& bytes) override {
    Handle h(OpenFile(path, GENERIC_READ, OPEN_EXISTING));
    if (!h.valid()) return LastErrno();
    bytes.assign(length, '\0');
    size_t done = 0;
    while (done < length) {
      OVERLAPPED at{};
      uint64_t pos = static_cast<uint64_t>(offset) + done;
      at.Offset = static_cast<DWORD>(pos);
      at.OffsetHigh = static_cast<DWORD>(pos >> 32);
      DWORD n = 0;
      DWORD want = static_cast<DWORD>(std::min<size_t>(length - done, 1 << 20));
      if (!ReadFile(h.get(), bytes.data() + done, want, &n, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return LastErrno();
      }
      if (n == 0) break;
      done += n;
    }
    bytes.resize(done);
    return 0;
  }

  int WriteAt(const std::string& path, int64_t offset, std::string_view bytes) override {
    if (ReadOnly(Attributes(path))) return EACCES;
    Handle h(OpenFile(path, GENERIC_WRITE, OPEN_EXISTING));
    if (!h.valid()) return LastErrno();
    size_t done = 0;
    while (done < bytes.size()) {
      OVERLAPPED at{};
      uint64_t pos = static_cast<uint64_t>(offset) + done;
      at.Offset = static_cast<DWORD>(pos);
      at.OffsetHigh = static_cast<DWORD>(pos >> 32);
      DWORD n = 0;
      DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
      if (!WriteFile(h.get(), bytes.data() + done, want, &n, &at)) return LastErrno();
      if (n == 0) return ENOSPC;
      done += n;
    }
    if (!FlushFileBuffers(h.get())) return LastErrno();
    return 0;
  }

  int Size(const std::string& path, int64_t& size) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return LastErrno();
    size =
        static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return 0;
  }

  // The copy is flushed before it replaces the file, and the replacement is written through, so
  // a crash or a power cut leaves either the old file or the new one, never a part.
  int WriteAtomic(const std::string& path, std::string_view bytes) override {
    const DWORD attributes = Attributes(path);
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return EISDIR;
    if (ReadOnly(attributes)) return EACCES;  // write-protected: left alone
    std::string tmp;
    Handle h(CreateCopy(path, tmp));
    if (!h.valid()) {
      int err = LastErrno();
      return exists ? RewriteInPlace(path, bytes) : err;
    }
    int err = WriteAllTo(h.get(), bytes);
    if (err == 0 && !FlushFileBuffers(h.get())) err = LastErrno();
    if (err == 0 && !h.Close()) err = LastErrno();
    if (err != 0) {
      DeleteFileA(tmp.c_str());
      return err;
    }
    if (exists) {
      // The file's hidden, system and archive attributes stay as they were.
      SetFileAttributesA(tmp.c_str(), attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                    FILE_ATTRIBUTE_ARCHIVE));
    }
    if (!MoveFileExA(tmp.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      err = LastErrno();
      DeleteFileA(tmp.c_str());
      // Another program holding the file open without sharing its deletion refuses the
      // replacement; the file itself may still be writable.
      bool refused = err == EACCES || err == EBUSY;
      return refused && exists ? RewriteInPlace(path, bytes) : err;
    }
    return 0;
  }

  int RemoveStaleCopies(const std::string& path) override {
    const std::string prefix = CopyPrefix(path);
    std::vector<DirEntry> entries;
    if (int err = ListDir(DirOf(path), entries)) return err;
    for (const DirEntry& e : entries) {
      if (e.is_dir || e.name.size() != prefix.size() + kCopyRandomChars ||
          !e.name.starts_with(prefix) ||
          !std::all_of(e.name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), e.name.end(),
                       [](unsigned char c) { return std::isalnum(c); }))
        continue;
      if (!DeleteFileA(InDirOf(path, e.name).c_str())) return LastErrno();
    }
    return 0;
  }

  int Append(const std::string& path, std::string_view bytes) override {
    // FILE_APPEND_DATA alone: every write goes to the end, so lines of several nodes never
    // interleave.
    Handle h(CreateFileA(path.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return LastErrno();
    DWORD n = 0;
    if (!WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr))
      return LastErrno();
    if (n != bytes.size()) return ENOSPC;
    return 0;
  }

  int ReplaceOwnFile(const std::string& path, std::string_view bytes) override {
    bool exists = false;
    {
      Handle old(OpenOwnFile(path, 0, OPEN_EXISTING));
      if (old.valid()) {
        if (int err = CheckOwnFile(old.get())) return err;
        exists = true;
      } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return LastErrno();
      }
    }
    std::string tmp;
    Handle h(CreateCopy(path, tmp));
    if (!h.valid()) {
      // A folder the door may not add a name to still lets its own file be rewritten in place.
      int err = LastErrno();
      if (!exists) return err;
      Handle own(OpenOwnFile(path, GENERIC_WRITE, OPEN_EXISTING));
      if (!own.valid()) return LastErrno();
      if (int check = CheckOwnFile(own.get())) return check;
      if (!SetEndOfFile(own.get())) return LastErrno();
      err = WriteAllTo(own.get(), bytes);
      if (err == 0 && !FlushFileBuffers(own.get())) err = LastErrno();
      if (err == 0 && !own.Close()) err = LastErrno();
      return err;
    }
    int err = WriteAllTo(h.get(), bytes);
    if (err == 0 && !FlushFileBuffers(h.get())) err = LastErrno();
    if (err == 0 && !h.Close()) err = LastErrno();
    // The move replaces the name itself, whatever a reparse point there leads to.
    if (err == 0 &&
        !MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      err = LastErrno();
    if (err != 0) DeleteFileA(tmp.c_str());
    return err;
  }

  int AppendOwnFile(const std::string& path, std::string_view bytes) override {
    // FILE_APPEND_DATA alone: every write goes to the end, so lines of several nodes never
    // interleave.
    Handle h(OpenOwnFile(path, FILE_APPEND_DATA, OPEN_ALWAYS));
    if (!h.valid()) return LastErrno();
    if (int err = CheckOwnFile(h.get())) return err;
    DWORD n = 0;
    if (!WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr))
      return LastErrno();
    if (n != bytes.size()) return ENOSPC;
    return 0;
  }

  int CreateExclusive(const std::string& path, std::string_view bytes) override {
    Handle h(OpenFile(path, GENERIC_WRITE, CREATE_NEW));
    if (!h.valid()) return LastErrno();
    int err = WriteAllTo(h.get(), bytes);
    if (err != 0) {
      h.Close();
      DeleteFileA(path.c_str());
    }
    return err;
  }

  int Remove(const std::string& path) override {
    return DeleteFileA(path.c_str()) ? 0 : LastErrno();
  }

  // FindFirstFile lists the folder; the door matches names without regard to case itself.
  int ListDir(const std::string& path, std::vector<DirEntry>& entries) override {
    entries.clear();
    std::string pattern = path.empty() ? "." : path;
    if (!IsSeparator(pattern.back()) && pattern.back() != ':') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND ? 0 : ErrnoForWinError(error);
    }
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(find, &found));
    DWORD error = GetLastError();
    FindClose(find);
    return error == ERROR_NO_MORE_FILES ? 0 : ErrnoForWinError(error);
  }

  int FreeBytes(const std::string& path, int64_t& bytes) override {
    DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) return LastErrno();
    std::string folder = (a & FILE_ATTRIBUTE_DIRECTORY) ? path : DirOf(path);
    if (!folder.empty() && !IsSeparator(folder.back())) folder += '\\';
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return LastErrno();
    bytes = static_cast<int64_t>(available.QuadPart);
    return 0;
  }

  std::string FullPath(const std::string& path) override {
    if (path.empty()) return path;
    std::string full(MAX_PATH, '\0');
    for (;;) {
      DWORD n =
          GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
      if (n == 0) return path;  // the name as given still tells the sysop where it looked
      if (n < full.size()) {
        full.resize(n);
        return full;
      }
      full.resize(n);  // too small: n is the size needed, its terminating NUL included
    }
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeWinFileSystem() {
  return std::make_unique<WinFileSystem>();
}

}  // namespace splbay
