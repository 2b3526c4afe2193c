// What the tests of every program share: a scratch folder and a line joiner. Header-only, so the
// tests of BAYMEND, SHELL and the tape tool take it without linking anything of the door.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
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
    // A new folder of a name nobody holds (making it fails when the name is taken), open to its
    // owner only.
    std::error_code err;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(err);
    if (err) tmp = "/tmp";
    std::random_device seed;
    std::mt19937_64 pick(seed());
    const char* const letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = std::string(prefix) + "-";
      for (int i = 0; i < 8; ++i) name += letters[pick() % 36];
      const std::filesystem::path candidate = tmp / name;
      if (std::filesystem::create_directory(candidate, err)) {
        std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, err);
        path_ = candidate;
        return;
      }
    }
    std::fprintf(stderr, "no scratch folder under %s\n", tmp.string().c_str());
    std::abort();
  }
  ~ScratchFolder() {
    if (const char* keep = std::getenv("SPLBAY_E2E_KEEP"); keep_ || (keep && *keep)) {
      std::fprintf(stderr, "kept %s\n", path_.string().c_str());
      return;
    }
    std::error_code ignored;
    const auto open = std::filesystem::perms::owner_all;
    std::filesystem::permissions(path_, open, ignored);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored)) std::filesystem::permissions(it->path(), open, ignored);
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
