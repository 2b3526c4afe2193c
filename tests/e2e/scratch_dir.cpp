/*
 * Gives each test a scratch folder with a "node" directory inside it, and resolves every name
 * passed to its methods against that directory through Path. Write creates missing parent
 * directories, replaces any old content and reports a failed write as a test failure. The
 * standard-error log sits in the root, outside the node directory.
 */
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

// dir_ is declared after folder_, so it is initialised after it and can use folder_.str().
ScratchDir::ScratchDir() : dir_(folder_.str() + "/node") {
  std::filesystem::create_directories(dir_);
}

void ScratchDir::Write(const std::string& name, std::string_view bytes) const {
  std::filesystem::path p = Path(name);
  std::filesystem::create_directories(p.parent_path());
  // Binary mode keeps CR, LF and ^Z bytes exactly as given.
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
