// What the tests of every program share: a scratch folder and a line joiner. Header-only, so the
// tests of BAYMEND, SHELL and the tape tool take it without linking anything of the door.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace test_support {

// A fresh empty folder under $TMPDIR (else /tmp), removed with everything in it at the end of the
// test, write-protected subfolders included. SPLBAY_E2E_KEEP=1 in the environment, or Keep(),
// leaves it for a look afterwards and names it on standard error.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix = "splbay") {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::string(prefix) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    if (const char* keep = std::getenv("SPLBAY_E2E_KEEP"); keep_ || (keep && *keep)) {
      std::fprintf(stderr, "kept %s\n", path_.c_str());
      return;
    }
    std::error_code ignored;
    ::chmod(path_.c_str(), 0700);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored)) ::chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  void Keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

// Lines with `line_end` after each one, the last included.
inline std::string JoinLines(std::initializer_list<std::string_view> lines,
                             std::string_view line_end = "\r\n") {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += line_end;
  }
  return text;
}
inline std::string JoinLines(const std::vector<std::string>& lines,
                             std::string_view line_end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += line_end;
  }
  return text;
}

}  // namespace test_support
