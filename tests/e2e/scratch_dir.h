#pragma once

#include <string>
#include <string_view>

namespace splbay::e2e {

// A temporary directory that the door runs in. The door's files live in `dir()`; its standard
// error goes to a log beside it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& root() const { return root_; }
  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeDir(const std::string& name) const;
  std::string StderrLog() const { return root_ + "/stderr.log"; }

 private:
  std::string root_;
  std::string dir_;
};

}  // namespace splbay::e2e
