#include "tests/e2e/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace splbay::e2e {

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/splbay-e2e-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  root_ = buf.data();
  dir_ = root_ + "/node";
  std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
  if (root_.empty()) return;
  if (const char* keep = std::getenv("SPLBAY_E2E_KEEP"); keep && *keep) {
    std::fprintf(stderr, "kept %s\n", root_.c_str());
    return;
  }
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void ScratchDir::Write(const std::string& name, std::string_view bytes) const {
  std::filesystem::path p = Path(name);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << p;
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool ScratchDir::Exists(const std::string& name) const {
  return std::filesystem::exists(Path(name));
}

void ScratchDir::MakeDir(const std::string& name) const {
  std::filesystem::create_directories(Path(name));
}

}  // namespace splbay::e2e
