#pragma once

#include <string>
#include <string_view>

#include "tests/support/scratch_folder.h"

namespace splbay::e2e {

// A temporary directory that the door runs in. The door's files live in `dir()`; its standard
// error goes to a log beside it.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string root() const { return folder_.str(); }
  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeDir(const std::string& name) const;
  std::string StderrLog() const { return root() + "/stderr.log"; }

 private:
  test_support::ScratchFolder folder_{"splbay-e2e"};
  std::string dir_;
};

}  // namespace splbay::e2e
