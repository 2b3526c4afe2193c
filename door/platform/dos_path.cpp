#include "door/platform/dos_path.h"

#include <vector>

#include "door/platform/drive_mapping.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"

namespace splbay {
namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return UpperCase(a) == UpperCase(b);
}

// DOS writes a name without an extension as NAME. ; on Linux that file is NAME.
std::string DropTrailingDot(const std::string& component) {
  if (component.size() > 1 && component.back() == '.' && component != "..") {
    return component.substr(0, component.size() - 1);
  }
  return component;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

std::string Getenv(const std::string& name) {
  return g_platform.processes->Getenv(name).value_or("");
}

// The folder the sysop maps drive `letter` to (SPLBAY_DRIVE_<X>); empty when it has none.
std::string DriveMapping(char letter) {
  return Getenv(DriveVariable(letter));
}

// Where a DOS name starts: its drive's mapped directory ("C:" through SPLBAY_DRIVE_C), the root
// for "\", or nothing for a relative name. `name` loses the drive and leading slashes; false when
// the drive has no mapping.
bool TakeBase(std::string& name, std::string& base) {
  base.clear();
  if (name.size() >= 2 && name[1] == ':' && IsDriveLetter(name[0])) {
    return TakeMappedDrive(name, base, Getenv);
  } else if (!name.empty() && name.front() == '/') {
    base = "/";
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
  }
  return true;
}

// The names between the separators, without empty ones and ".", each without a DOS trailing dot.
std::vector<std::string> Components(const std::string& name, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find(separator, start);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(DropTrailingDot(part));
    start = slash + 1;
  }
  return parts;
}

// The spelling a directory has for `part` in any letter case; empty when it has none.
std::string SpellingIn(const std::string& dir, const std::string& part) {
  std::vector<DirEntry> entries;
  if (g_platform.files->ListDir(dir.empty() ? "." : dir, entries) != 0) return "";
  for (const DirEntry& e : entries)
    if (SameNameIgnoringCase(e.name, part)) return e.name;
  return "";
}

// On Windows a name means what it says: a drive letter is that drive (unless SPLBAY_DRIVE_<X>
// names another folder for it), a leading backslash the current drive's root, two of them a
// network share. The file system finds names in any letter case by itself. Only the separators
// become backslashes and DOS's "no extension" dot goes (Windows drops it too, but the sysop's
// messages should name the file as it is on disk).
std::string WindowsPath(const std::string& dos_name) {
  std::string name = dos_name;
  for (char& c : name)
    if (c == '/') c = '\\';
  std::string base;
  if (name.size() >= 2 && name[1] == ':' && IsDriveLetter(name[0])) {
    base = DriveMapping(name[0]);
    if (!base.empty()) {
      for (char& c : base)
        if (c == '/') c = '\\';
      while (base.size() > 1 && base.back() == '\\' && base[base.size() - 2] != ':')
        base.pop_back();
      if (base.back() != '\\') base += '\\';
      name = name.substr(2);
      while (!name.empty() && name.front() == '\\') name.erase(0, 1);
    } else {
      // "C:FILE" is relative to drive C's current folder, "C:\FILE" to its root: both as written.
      base = name.substr(0, 2);
      name = name.substr(2);
      if (!name.empty() && name.front() == '\\') {
        base += '\\';
        while (!name.empty() && name.front() == '\\') name.erase(0, 1);
      }
    }
  } else if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
    return name;  // \\server\share\...: the share's own names, untouched
  } else if (!name.empty() && name.front() == '\\') {
    base = "\\";
    while (!name.empty() && name.front() == '\\') name.erase(0, 1);
  }
  std::string path = base;
  for (const std::string& part : Components(name, '\\')) {
    if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
    path += part;
  }
  if (path.empty()) return ".";
  return path;
}

}  // namespace

std::string ResolveDosPath(const std::string& dos_name) {
  if (g_platform.files->Style() == PathStyle::kWindows) return WindowsPath(dos_name);
  std::string name = dos_name;
  for (char& c : name)
    if (c == '\\') c = '/';

  std::string base;  // the directory the components hang off
  if (!TakeBase(name, base)) return "";
  std::vector<std::string> parts = Components(name, '/');
  if (parts.empty()) return base.empty() ? "." : base;

  // Each component as it is spelled on disk; once one is missing, the rest are taken as written.
  std::string path = base;
  bool exists_so_far = true;
  for (const std::string& part : parts) {
    std::string direct = Join(path, part);
    if (!exists_so_far || part == ".." || g_platform.files->Exists(direct)) {
      path = direct;
      continue;
    }
    std::string found = SpellingIn(path, part);
    if (found.empty()) {
      exists_so_far = false;
      path = direct;
    } else {
      path = Join(path, found);
    }
  }
  return path;
}

}  // namespace splbay
