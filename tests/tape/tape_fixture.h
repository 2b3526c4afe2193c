// Volumes written in the tests (through libarchive, so that names no honest archiver writes can be
// tried, or as a volume folder holding the same members) and the splbay-tape program run on them.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tape/dos_names.h"
#include "tests/support/scratch_folder.h"

namespace splbay::tape_test {

namespace fs = std::filesystem;

struct Member {
  Member(std::string n, std::string d = "", mode_t t = AE_IFREG, std::string l = "")
      : name(std::move(n)), data(std::move(d)), type(t), link(std::move(l)) {}
  std::string name;
  std::string data;
  mode_t type;
  std::string link;  // symlink target, or hardlink target for a regular entry
};

inline void WriteVolume(const std::string& path, const std::vector<Member>& members,
                        bool zip = false) {
  archive* a = archive_write_new();
  if (zip) {
    archive_write_set_format_zip(a);
  } else {
    archive_write_set_format_pax_restricted(a);
  }
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const Member& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, m.type);
    archive_entry_set_perm(e, m.type == AE_IFDIR ? 0755 : 0644);
    archive_entry_set_mtime(e, 755000000, 0);
    if (m.type == AE_IFLNK) archive_entry_set_symlink(e, m.link.c_str());
    if (m.type == AE_IFREG && !m.link.empty()) archive_entry_set_hardlink(e, m.link.c_str());
    archive_entry_set_size(e, m.type == AE_IFREG && m.link.empty() ? m.data.size() : 0);
    ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK) << m.name;
    if (!m.data.empty()) archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// The same members as a volume folder: `path`'s number without its ending (…/0007.tar gives
// …/0007/). A member no file system can hold (a name leading outside, one below a symbolic link,
// a hard link to a name outside) is left out.
inline void WriteVolumeFolder(const std::string& path, const std::vector<Member>& members) {
  const fs::path file(path);
  const std::string name = file.filename().string();
  const fs::path dir = file.parent_path() / name.substr(0, name.find_first_not_of("0123456789"));
  fs::create_directories(dir);
  auto inside = [&](const std::string& member, fs::path& where) {
    tape::MemberPath p = tape::SplitMemberPath(member);
    if (p.outside || p.components.empty()) return false;
    where = dir;
    for (size_t i = 0; i < p.components.size(); ++i) {
      where /= p.components[i];
      if (i + 1 < p.components.size() && fs::is_symlink(where)) return false;
    }
    return true;
  };
  for (const Member& m : members) {
    fs::path where;
    if (!inside(m.name, where)) continue;
    fs::create_directories(where.parent_path());
    if (m.type == AE_IFDIR) {
      fs::create_directories(where);
    } else if (m.type == AE_IFLNK) {
      fs::create_symlink(m.link, where);
    } else if (!m.link.empty()) {
      fs::path target;
      if (inside(m.link, target)) fs::create_hard_link(target, where);
      continue;
    } else {
      std::ofstream(where, std::ios::binary) << m.data;
      chmod(where.c_str(), 0644);
    }
    timespec times[2] = {{755000000, 0}, {755000000, 0}};
    utimensat(AT_FDCWD, where.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string Quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct RunResult {
  int code = -1;
  std::string out;
};

// A volumes folder, a restore folder below a box (to see whatever lands beside it) and the
// program. `folder_volumes_` makes every volume a volume folder instead of an archive file.
class TapeFixture {
 protected:
  explicit TapeFixture(const char* name) : scratch_(name) {
    root_ = scratch_.str();
    volumes_ = root_ + "/volumes";
    restore_ = root_ + "/box/restore";
    fs::create_directories(volumes_);
    fs::create_directories(restore_);
  }

  // A volume of `members` at `path` (7.tar), or the folder for it.
  void Volume(const std::string& path, const std::vector<Member>& members, bool zip = false) {
    if (folder_volumes_) {
      WriteVolumeFolder(path, members);
    } else {
      WriteVolume(path, members, zip);
    }
  }

  RunResult Tape(const std::string& args) {
    return RunTape("--volumes " + Quoted(volumes_) + " " + args);
  }
  // The program with `args` as given, `prefix` (environment, a limit) before it.
  RunResult RunTape(const std::string& args, const std::string& prefix = "") {
    const std::string out = root_ + "/out";
    std::string command = "cd " + Quoted(root_) + " && TZ=UTC " + prefix + " " + TAPE_PROGRAM +
                          " " + args + " >" + Quoted(out) + " 2>&1";
    RunResult r;
    int status = std::system(command.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    return r;
  }
  RunResult Restore(const std::string& tape_path, const std::string& volume) {
    return Tape("RESTORE " + Quoted(tape_path) + " " + Quoted(restore_ + "/") + " /V=" + volume);
  }
  // Every file below the scratch root apart from the volumes and the program's output.
  std::vector<std::string> FilesOutsideRestore() {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      std::string p = e.path().string();
      if (p.rfind(volumes_, 0) == 0 || p.rfind(restore_, 0) == 0 || p == root_ + "/out" ||
          p == root_ + "/box")
        continue;
      found.push_back(p);
    }
    return found;
  }

  test_support::ScratchFolder scratch_;
  std::string root_, volumes_, restore_;
  bool folder_volumes_ = false;
};

}  // namespace splbay::tape_test
