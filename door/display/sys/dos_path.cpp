/*
 * Turns a DOS-style name into a host path. Backslashes become slashes, a drive letter is replaced
 * by the directory in SPLBAY_DRIVE_<letter>, and a leading slash roots the path. Each component is
 * then checked against the file system: a component that exists as written is kept, otherwise the
 * directory is listed and the first entry equal to it ignoring case is used instead. Once one
 * component cannot be found, it and every later one are appended exactly as written.
 */
#include "door/display/sys/dos_path.h"

#include <vector>

#include "door/display/sys/helpers.h"
#include "door/state.h"

namespace splbay {
namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return UpperCase(a) == UpperCase(b);
}

// DOS writes a name without an extension as NAME. ; on Linux that file is NAME.
std::string DropTrailingDot(const std::string& component) {
  // "NAME." becomes "NAME", while ".." stays; a lone "." has size 1 and is left alone.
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

}  // namespace

std::string ResolveDosPath(const std::string& dos_name) {
  std::string name = dos_name;
  for (char& c : name)
    if (c == '\\') c = '/';

  std::string base;  // the directory the components hang off
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    // Clearing bit 0x20 upper-cases an ASCII letter, so "c:" and "C:" read the same variable.
    std::string letter(1, static_cast<char>(name[0] & ~0x20));
    auto mapped = platform.processes->Getenv("SPLBAY_DRIVE_" + letter);
    // An unmapped or empty drive variable gives an empty result.
    if (!mapped || mapped->empty()) return "";
    base = *mapped;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    name = name.substr(2);
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
  } else if (!name.empty() && name.front() == '/') {
    base = "/";
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
  }

  std::vector<std::string> parts;
  size_t start = 0;
  // The <= lets the part after the last slash be taken. Empty parts from doubled or trailing
  // slashes and "." parts are dropped, so "a//b/" gives a and b.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(DropTrailingDot(part));
    start = slash + 1;
  }
  if (parts.empty()) return base.empty() ? "." : base;

  std::string path = base;
  bool exists_so_far = true;
  for (const std::string& part : parts) {
    std::string direct = Join(path, part);
    // Once a component is missing, nothing below it can exist, so later ones skip the lookup; ".."
    // is never searched for.
    if (!exists_so_far || part == ".." || platform.files->Exists(direct)) {
      path = direct;
      continue;
    }
    std::vector<DirEntry> entries;
    // A relative name with no base lists the working directory.
    std::string listed = path.empty() ? "." : path;
    std::string found;
    if (platform.files->ListDir(listed, entries) == 0) {
      for (const DirEntry& e : entries) {
        if (SameNameIgnoringCase(e.name, part)) {
          found = e.name;
          break;
        }
      }
    }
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
